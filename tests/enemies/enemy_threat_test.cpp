/*
 * Checks that a level's EnemyThreat replaces the numbers of shooters and zombies, and that a
 * shooter fires only after its reaction time in sight of the player. level writes the scene,
 * ThreatFixture loads it and keeps the three components, and the tests step time and read hit
 * points. Accuracy is 1 throughout, so the hit points lost tell how many shots were fired.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "packages/fps/fps_player.h"
#include "packages/fps/fps_zombie.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/scene/scene_manager.h"

namespace {

// A shooter 10 m in front of the player, in the open, and a framework zombie
// far off; the level's threat is on "Threat" (inactive: no threat), and a
// wall that can come between them.
std::string level(bool with_threat) {
    // Both scenes hold the same objects and differ only in the active flag of Threat. Its damage
    // and range (7, 20) differ from the shooter's own (5, 14), so a check can tell which applied.
    // The wall spans heights -1 to 3 and so cuts the line of sight at 1.5.
    return std::string(R"({"objects": [
        {"name": "Threat", "active": )") + (with_threat ? "true" : "false") + R"(, "components": [{"type": "EnemyThreat",
         "shooterDamage": 7, "shooterAccuracy": 1, "shooterRange": 20, "reactionTime": 1, "biteDamage": 9, "zombieSpeed": 4}]},
        {"name": "Enemy", "position": [0, 0, 0], "components": [{"type": "NpcShooter", "attackRange": 14,
         "attackDamage": 5, "accuracy": 1}],
         "children": [{"name": "Eyes", "position": [0, 1.5, 0], "components": [{"type": "NPCVision"}]}]},
        {"name": "Wall", "active": false, "position": [0, 1, 5], "components": [{"type": "BoxCollider", "size": [4, 4, 0.5]}]},
        {"name": "Zombie", "position": [40, 0, 40], "components": [{"type": "FpsZombie"}]},
        {"name": "Player", "tag": "Player", "position": [0, 1.5, 10],
         "components": [{"type": "CapsuleCollider"}, {"type": "FpsPlayer"}]}
    ]})";
}

struct ThreatFixture : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // These point into the loaded scene, so they are null until load runs and are set again by
    // each load.
    inventory::NpcShooter* shooter = nullptr;
    fps::FpsZombie* zombie = nullptr;
    fps::FpsPlayer* player = nullptr;
    void load(bool with_threat) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(level(with_threat), "threat", &error)) << error;
        shooter = e.find("Enemy")->get_component<inventory::NpcShooter>();
        zombie = e.find("Zombie")->get_component<fps::FpsZombie>();
        player = e.find("Player")->get_component<fps::FpsPlayer>();
    }
    // Adding 0.5 rounds to the nearest step, so a quotient a hair under 45 for 0.9 s still gives
    // 45 steps.
    void seconds(float s) { e.run_frames(static_cast<int>(s / 0.02f + 0.5f), 0.02f); }
};

TEST_F(ThreatFixture, EnemiesTakeTheLevelsNumbersAndShootersWaitTheirReaction) {
    load(true);
    seconds(0.02f);
    EXPECT_EQ(shooter->attackDamage, 7);
    EXPECT_FLOAT_EQ(shooter->accuracy, 1.f);
    EXPECT_FLOAT_EQ(shooter->attackRange, 20.f);
    EXPECT_FLOAT_EQ(shooter->reactionTime, 1.f);
    EXPECT_EQ(zombie->attackDamage, 9);
    EXPECT_FLOAT_EQ(zombie->speed, 4.f);

    // 0.92 s have passed in all, still under the reaction time of 1 s.
    seconds(0.9f);
    EXPECT_EQ(player->hitPoints, 100) << "seen at once, but not shot before its reaction time";
    // At 1.22 s the reaction is over and one shot has landed: 100 - 7 = 93.
    seconds(0.3f);
    EXPECT_EQ(player->hitPoints, 93) << "then one sure shot of the level's damage";

    // Out of sight behind the wall and back: the reaction starts again, though a shot is due by the interval.
    e.find_path("Wall")->set_active(true);
    seconds(0.3f);
    e.find_path("Wall")->set_active(false);
    // 0.8 s back in sight is again too short. The next 0.4 s make it 1.2 s, and the second shot
    // leaves 93 - 7 = 86.
    seconds(0.8f);
    EXPECT_EQ(player->hitPoints, 93);
    seconds(0.4f);
    EXPECT_EQ(player->hitPoints, 86);
}

TEST_F(ThreatFixture, WithoutAThreatTheTemplatesNumbersStayAndTheShotComesAtOnce) {
    load(false);
    seconds(0.1f);
    EXPECT_EQ(shooter->attackDamage, 5);
    EXPECT_FLOAT_EQ(shooter->attackRange, 14.f);
    // The scene sets no reaction time and no zombie numbers, so these are the components' own
    // defaults. With no wait the first shot falls within 0.1 s: 100 - 5 = 95.
    EXPECT_FLOAT_EQ(shooter->reactionTime, 0.f);
    EXPECT_EQ(zombie->attackDamage, 10);
    EXPECT_FLOAT_EQ(zombie->speed, 2.5f);
    EXPECT_EQ(player->hitPoints, 95);
}

} // namespace
