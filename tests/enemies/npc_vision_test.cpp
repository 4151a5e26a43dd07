/*
 * Tests sight in two layers: the angle rule as a plain function, then NPCVision in a running scene
 * with a player to move and a wall to switch on. After each change the tests step 6 frames, 0.12
 * s, so that a check, due every 0.1 s, has run before the answer is read.
 */
#include <gtest/gtest.h>

#include "enemies/npc_vision.h"
#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

using engine::vec3;

TEST(NpcVisionAngle, StrictlyInsideHalfTheFieldOfView) {
    // Half of 180 is 90 degrees, exactly the angle here. The small z on the next line brings it to
    // about 89.94, which is inside.
    EXPECT_FALSE(within_field_of_view({0, 0, 1}, {1, 0, 0}, 180.f)) << "exactly at half: not visible";
    EXPECT_TRUE(within_field_of_view({0, 0, 1}, {1, 0, 0.001f}, 180.f));
    EXPECT_FALSE(within_field_of_view({0, 0, 1}, {0, 0, -1}, 100.f));
    // About 26.6 degrees off, inside the half angle of 50.
    EXPECT_TRUE(within_field_of_view({0, 0, 1}, {0.5f, 0, 1}, 100.f));
    // A zero direction has no angle and counts as not visible.
    EXPECT_FALSE(within_field_of_view({0, 0, 1}, {0, 0, 0}, 100.f));
}

struct VisionFixture : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    NPCVision* vision = nullptr;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(R"({"objects": [
            {"name": "Enemy", "position": [0, 1, 0], "components": [{"type": "NPCVision"}]},
            {"name": "Player", "tag": "Player", "position": [0, 1, 10],
             "components": [{"type": "CapsuleCollider"}]},
            {"name": "Wall", "active": false, "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [4, 4, 0.5]}]}
        ]})", "vision", &error)) << error;
        vision = e.find("Enemy")->get_component<NPCVision>();
    }
    void move_player(vec3 p) { e.find("Player")->set_position(p); }
    void frames(int n) { e.run_frames(n, 0.02f); }
};

TEST_F(VisionFixture, SeesInRangeKeepsTheAnswerOutOfRangeAndLosesItBehindAWall) {
    frames(1); // the first check runs at start-up
    EXPECT_TRUE(vision->isPlayerVisible);
    EXPECT_EQ(vision->lastPlayerPosition, vec3(0, 1, 10));

    move_player({0, 1, 40}); // in the open, beyond the ray: the last answer stays
    frames(6);
    EXPECT_TRUE(vision->isPlayerVisible);
    EXPECT_EQ(vision->lastPlayerPosition, vec3(0, 1, 10));

    move_player({0, 1, 10});
    e.find_path("Wall")->set_active(true);
    frames(6);
    // A blocked ray clears the answer, whereas a ray that meets nothing, as above, leaves it
    // alone.
    EXPECT_FALSE(vision->isPlayerVisible);

    e.find_path("Wall")->set_active(false);
    frames(6);
    EXPECT_TRUE(vision->isPlayerVisible);
    move_player({0, 1, -10}); // behind the enemy
    frames(6);
    EXPECT_FALSE(vision->isPlayerVisible);
}

TEST_F(VisionFixture, TheRunningLoopKeepsItsInterval) {
    frames(1);
    // Changed while the loop is already running. If the new value applied to the current wait, no
    // check would come within the 6 steps and the player would still count as visible.
    vision->visibilityCheckInterval = 100.f;
    move_player({0, 1, -10});
    frames(6); // 0.12 s: a check at 0.1 s still came
    EXPECT_FALSE(vision->isPlayerVisible);
}

} // namespace
