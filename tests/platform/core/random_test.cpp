// The engine random source: range ends and repeatability.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "platform/core/random.h"

namespace {

using engine::Random;

TEST(Random, IntegerRangeExcludesTheUpperEnd) {
    Random r(42);
    // Both start on the wrong side of the range, so the first draw replaces them. With 20000 draws
    // over 100 values, each value is expected about 200 times, enough to meet both ends.
    int lo = 1000, hi = -1;
    for (int i = 0; i < 20000; ++i) {
        const int v = r.range(100, 200);
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    }
    EXPECT_EQ(lo, 100);
    EXPECT_EQ(hi, 199);
    for (int i = 0; i < 1000; ++i) {
        const int v = r.range(-2, 1);
        EXPECT_TRUE(v >= -2 && v <= 0) << v;
        EXPECT_EQ(r.range(5, 6), 5);
    }
    // Empty or reversed ranges give the lower end; extreme ends do not overflow.
    EXPECT_EQ(r.range(7, 7), 7);
    EXPECT_EQ(r.range(9, 3), 9);
    // The distance between these ends is 2^32 - 1, which does not fit in an int.
    constexpr int min = std::numeric_limits<int>::min(), max = std::numeric_limits<int>::max();
    for (int i = 0; i < 1000; ++i) {
        const int v = r.range(min, max);
        EXPECT_LT(v, max);
    }
}

TEST(Random, UnitMappingReachesBothEndsExactly) {
    EXPECT_EQ(Random::unit_from_bits(0), 0.f);
    EXPECT_EQ(Random::unit_from_bits(~std::uint64_t{0}), 1.f);
    // The bits below the top 24 do not matter.
    EXPECT_EQ(Random::unit_from_bits(0x000000ffffffffffull), 0.f);
    // Here the top 24 bits are one below their maximum, so exactly 1 is left to the highest value
    // alone.
    EXPECT_LT(Random::unit_from_bits(0xfffffe0000000000ull), 1.f);
}

struct FloatRange {
    float lo, hi;
};

TEST(Random, FloatRangeIncludesBothEndsAndStaysInside) {
    // The cases include a reversed range, an empty one and one whose ends differ by ten orders of
    // magnitude, where rounding could miss or pass an end.
    const FloatRange cases[] = {{0.f, 1.f}, {0.1f, 0.7f}, {-1.f, 1.f}, {3.3f, 3.9f}, {-0.3f, 0.9f},
                                {100.1f, 100.7f}, {0.7f, 0.1f}, {1e-3f, 1e7f}, {2.f, 2.f}};
    for (const FloatRange& c : cases) {
        EXPECT_EQ(Random::map_unit(c.lo, c.hi, 0.f), c.lo) << c.lo << " " << c.hi;
        EXPECT_EQ(Random::map_unit(c.lo, c.hi, 1.f), c.hi) << c.lo << " " << c.hi;
        // Sorted bounds let the reversed range use the same checks.
        const float a = std::min(c.lo, c.hi), b = std::max(c.lo, c.hi);
        // Every step near the top end stays inside the range.
        for (std::uint32_t k = 0; k < 4096; ++k) {
            // Shifting by 40 takes k off the top 24 bits, so the loop walks down the 4096 highest
            // values of t, beginning at exactly 1.
            const float t = Random::unit_from_bits(~std::uint64_t{0} - (std::uint64_t{k} << 40));
            const float v = Random::map_unit(c.lo, c.hi, t);
            ASSERT_GE(v, a) << c.lo << " " << c.hi << " t=" << t;
            ASSERT_LE(v, b) << c.lo << " " << c.hi << " t=" << t;
        }
    }
    Random r(3);
    for (int i = 0; i < 10000; ++i) {
        const float v = r.range(0.1f, 0.7f);
        ASSERT_TRUE(v >= 0.1f && v <= 0.7f) << v;
    }
}

TEST(Random, SameSeedSameSequence) {
    Random a(1234), b(1234), c(99);
    bool differs = false;
    for (int i = 0; i < 100; ++i) {
        const int x = a.range(0, 1000000);
        EXPECT_EQ(x, b.range(0, 1000000));
        // Integer and float draws are mixed, so both kinds must advance the state equally in the
        // two sources.
        EXPECT_EQ(a.range(-5.f, 5.f), b.range(-5.f, 5.f));
        differs = differs || x != c.range(0, 1000000);
    }
    EXPECT_TRUE(differs);
    a.seed(7);
    b.seed(7);
    EXPECT_EQ(a.value(), b.value());
    const engine::vec3 p = a.on_unit_sphere();
    EXPECT_NEAR(glm::length(p), 1.f, 1e-5f);
    EXPECT_LE(glm::length(a.inside_unit_sphere()), 1.f);
}

} // namespace
