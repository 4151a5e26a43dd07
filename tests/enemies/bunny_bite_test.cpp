#include <gtest/gtest.h>

#include <limits>

#include "enemies/bunny_bite.h"

namespace {

constexpr float inf = std::numeric_limits<float>::infinity();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();

TEST(BunnyBite, ClockBitesOncePerWholeInterval) {
    struct Case {
        float clock, seconds, interval;
        float clock_after;
        int bites;
    } cases[] = {
        {0.f, 0.02f, 2.f, 0.02f, 0},   // the attack begins: no bite yet
        {1.99f, 0.02f, 2.f, 0.01f, 1}, // the interval is up: one bite, the rest carries
        {0.f, 2.f, 2.f, 0.f, 1},       // exactly one interval
        {0.5f, 0.25f, 0.1f, 0.05f, 7}, // a long frame holds several bites
        {1.f, 0.f, 2.f, 1.f, 0},       // paused: the clock stands
        {1.f, -1.f, 2.f, 1.f, 0},      // time never runs back
        {1.f, 0.02f, 0.f, 0.f, 0},     // no interval set: never bites
        {1.f, 0.02f, -1.f, 0.f, 0},
        {1.f, 0.02f, nan, 0.f, 0},
        {1.f, 0.02f, inf, 0.f, 0},
        {nan, 0.02f, 2.f, 0.f, 0},     // a damaged clock starts again
    };
    for (const Case& c : cases) {
        const BiteStep s = bite_step(c.clock, c.seconds, c.interval);
        EXPECT_NEAR(s.clock, c.clock_after, 1e-4f) << c.clock << " + " << c.seconds << " / " << c.interval;
        EXPECT_EQ(s.bites, c.bites) << c.clock << " + " << c.seconds << " / " << c.interval;
    }
    // A tiny interval gives a huge count, not a wrapped one.
    EXPECT_EQ(bite_step(0.f, 0.25f, 1e-30f).bites, std::numeric_limits<int>::max());
}

TEST(BunnyBite, HealthStopsAtZeroAndNeverWraps) {
    constexpr int max = std::numeric_limits<int>::max();
    struct Case {
        int health, damage, bites, after;
    } cases[] = {
        {100, 3, 1, 97},
        {100, 3, 2, 94},
        {2, 3, 1, 0},      // the last bite leaves 0, not -1
        {0, 3, 1, 0},      // dead stays dead
        {-5, 3, 1, -5},    // a scene's odd value is left as it is
        {100, 0, 1, 100},  // a harmless bunny
        {100, -4, 1, 100}, // a bite never heals
        {100, 3, 0, 100},
        {100, max, max, 0},
        {max, 1, 1, max - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(bitten_health(c.health, c.damage, c.bites), c.after)
            << c.health << " - " << c.bites << " x " << c.damage;
}

} // namespace
