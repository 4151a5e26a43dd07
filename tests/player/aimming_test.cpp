/*
 * Runs the armed player in a whole engine at 0.02 s a frame and checks how his view turns. The two
 * spread fields act as a one-shot kick, added to pitch and yaw and then cleared, while the mouse
 * axis keeps turning him as long as it is held.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "player/polygon_fps_controller.h"
#include "tests/player/player_scene.h"

namespace {

TEST(Aimming, KickAppliedOnceAndLookOnGameTime) {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    ASSERT_TRUE(e.scenes().load_text_now(armed_player_scene(), "armed player"));
    e.run_frames(3, 0.02f);
    auto* p = e.find("Player")->get_component<polygon_fps_controller>();
    const float pitch = p->saved_roation_X;
    p->vertical_float_spread = -3.f;
    p->horizontal_float_spread = 2.f;
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(p->saved_roation_X, pitch - 3.f);
    EXPECT_NEAR(e.find("Player")->euler_angles().y, 2.f, 1e-3f);
    EXPECT_EQ(p->vertical_float_spread, 0.f);
    e.run_frames(5, 0.02f);
    EXPECT_FLOAT_EQ(p->saved_roation_X, pitch - 3.f); // once only
    const float bone = e.find_path("Player/Bone")->euler_angles().x; // in [0, 360)
    // A pitch of -3 reads back as 357, so angles over 180 are brought below zero first.
    EXPECT_NEAR(bone > 180.f ? bone - 360.f : bone, pitch - 3.f, 1e-3f);

    // One second of mouse at 1 unit: 100 degrees of yaw at full speed, half while aiming.
    e.input().set_axis(engine::InputAxis::MouseX, 1.f);
    e.run_frames(50, 0.02f);
    // The kick left 2 degrees: 2 + 100 = 102, then 50 more while aiming makes 152.
    EXPECT_NEAR(e.find("Player")->euler_angles().y, 102.f, 0.05f);
    e.input().set_button(engine::InputButton::Fire2, true);
    e.run_frames(50, 0.02f);
    EXPECT_NEAR(e.find("Player")->euler_angles().y, 152.f, 0.05f);
}

} // namespace
