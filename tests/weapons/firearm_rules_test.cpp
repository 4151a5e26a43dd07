/*
 * Checks the weapon rules that need no scene: easing the camera, counting rounds for a reload, and
 * choosing an animation state and speed from the player's situation. Each rule is called directly
 * with plain values, so no frames are run here and nothing carries over from case to case.
 */
#include <gtest/gtest.h>

#include "weapons/firearm_rules.h"

namespace fr = firearm_rules;

TEST(FirearmRules, CameraEaseUsesFifteenTimesTheFrameTime) {
    const engine::vec3 from{0.f, 0.f, 0.f}, to{1.f, -2.f, 4.f};
    // 15 * 0.02 covers 0.3 of the way on each axis: 1 becomes 0.3, -2 becomes -0.6 and 4 becomes
    // 1.2.
    const engine::vec3 step = fr::ease(from, to, 0.02f); // factor 0.3
    EXPECT_NEAR(step.x, 0.3f, 1e-6f);
    EXPECT_NEAR(step.y, -0.6f, 1e-6f);
    EXPECT_NEAR(step.z, 1.2f, 1e-6f);
    // 15 * 0.1 would be 1.5, so the factor is held at 1.
    EXPECT_EQ(fr::ease(from, to, 0.1f), to); // a long frame lands, never overshoots
    EXPECT_EQ(fr::ease(from, to, 0.f), from);
}

TEST(FirearmRules, ReloadMovesWhatTheReserveAllows) {
    struct Case {
        int current, max, stored, moved;
    };
    // The smaller of the free space and the reserve is moved: 10 of 30 leaves 20 free, so a
    // reserve of 25 gives 20 and one of 12 gives 12.
    const Case cases[] = {{10, 30, 25, 20}, {10, 30, 12, 12}, {0, 30, 40, 30}, {10, 30, 0, 0}, {30, 30, 9, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(fr::rounds_to_load(c.current, c.max, c.stored), c.moved) << c.current << "/" << c.stored;
}

TEST(FirearmRules, PoseTablesLaterRulesWin) {
    struct Case {
        bool pistol;
        fr::PoseInput in;
        int state;
        float speed; // 0: not set
    };
    // A field left out of the braces keeps its default. The duck walk's 0.5 replaces the side
    // walk's 0.8, and a running rifle stays in state 8 even with the trigger held. The pistol has
    // separate states for an empty magazine, such as 3 and 4 for walking.
    const Case cases[] = {
        // Rifle.
        {false, {}, 0, 0.f},
        {false, {.aim = true, .has_rounds = true}, 4, 0.f},
        {false, {.aim = true, .walking = true, .has_rounds = true}, 6, 1.f},
        {false, {.walking = true, .walking_side = true, .has_rounds = true}, 2, 0.8f},
        {false, {.aim = true, .walking = true, .walking_side = true, .duck_walk = true}, 6, 0.5f},
        {false, {.walking = true, .running = true}, 8, 1.f},
        {false, {.trigger = true, .has_rounds = true}, 1, 0.f},
        {false, {.aim = true, .trigger = true, .walking = true, .has_rounds = true}, 7, 1.f},
        {false, {.trigger = true, .running = true, .has_rounds = true}, 8, 0.f},
        // Pistol, with rounds and empty.
        {true, {.has_rounds = true}, 0, 0.f},
        {true, {}, 1, 0.f},
        {true, {.aim = true, .has_rounds = true}, 5, 0.f},
        {true, {.aim = true}, 6, 0.f},
        {true, {.walking = true, .has_rounds = true}, 3, 1.f},
        {true, {.walking = true}, 4, 1.f},
        {true, {.aim = true, .walking = true}, 9, 1.f},
        {true, {.running = true, .has_rounds = true}, 12, 0.f},
        {true, {.running = true}, 13, 0.f},
        {true, {.trigger = true, .has_rounds = true}, 2, 0.f},
        {true, {.aim = true, .trigger = true, .has_rounds = true}, 7, 0.f},
    };
    for (const Case& c : cases) {
        const fr::Pose p = c.pistol ? fr::pistol_pose(c.in) : fr::rifle_pose(c.in);
        EXPECT_TRUE(p.set_state);
        EXPECT_EQ(p.state, c.state) << (c.pistol ? "pistol " : "rifle ") << c.state;
        EXPECT_EQ(p.set_speed, c.speed != 0.f) << c.state;
        // The speed is compared only where a row expects one to be set.
        if (c.speed != 0.f) {
            EXPECT_FLOAT_EQ(p.speed, c.speed);
        }
    }
    // Reloading: no rule touches the pose (the reload sequence owns it), nor
    // does a held trigger on an empty pistol.
    EXPECT_FALSE(fr::rifle_pose({.aim = true, .reloading = true, .walking = true}).set_state);
    EXPECT_FALSE(fr::pistol_pose({.trigger = true}).set_state);
}
