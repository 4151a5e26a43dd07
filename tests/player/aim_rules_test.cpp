#include <gtest/gtest.h>

#include "player/aim_rules.h"

namespace {

aim_rules::Input base() {
    aim_rules::Input in;
    in.dt = 0.02f;
    in.horizontal_speed = in.vertical_speed = 100.f; // 2 degrees per unit per frame
    in.min_angle = -60.f;
    in.max_angle = 60.f;
    return in;
}

TEST(AimRules, AimingHalvesBothAxesAndTheKickIsAddedWhole) {
    aim_rules::Input in = base();
    in.mouse_x = 1.f, in.mouse_y = 1.f;
    aim_rules::Result r = aim_rules::step(in);
    EXPECT_FLOAT_EQ(r.yaw_delta, 2.f);
    EXPECT_FLOAT_EQ(r.pitch, -2.f); // mouse up looks up (negative pitch)
    in.aiming = true;
    r = aim_rules::step(in);
    EXPECT_FLOAT_EQ(r.yaw_delta, 1.f);
    EXPECT_FLOAT_EQ(r.pitch, -1.f);
    in.kick_vertical = -3.f, in.kick_horizontal = 1.5f; // not halved by aiming
    r = aim_rules::step(in);
    EXPECT_FLOAT_EQ(r.yaw_delta, 2.5f);
    EXPECT_FLOAT_EQ(r.pitch, -4.f);
}

TEST(AimRules, PitchStopsAtItsLimitsWithoutStoringOvershoot) {
    aim_rules::Input in = base();
    in.mouse_y = -100.f; // far past the bottom limit in one frame
    in.pitch = 50.f;
    aim_rules::Result r = aim_rules::step(in);
    EXPECT_FLOAT_EQ(r.pitch, 60.f);
    in.pitch = r.pitch;
    in.mouse_y = 1.f; // back up answers at once
    EXPECT_FLOAT_EQ(aim_rules::step(in).pitch, 58.f);
    // Below zero stays below zero: no wrap to 300-odd degrees.
    in.pitch = -59.f;
    in.mouse_y = 5.f;
    EXPECT_FLOAT_EQ(aim_rules::step(in).pitch, -60.f);
}

} // namespace
