#include <gtest/gtest.h>

#include <array>

#include <limits>
#include <string>

#include "match/match_fixture.h"
#include "match/score_script.h"
#include "platform/core/bindings.h"
#include "platform/core/registry.h"
#include "packages/fps/fps_zombie.h"
#include "packages/inventory/npc_enemy.h"
#include "platform/ui/text.h"

// Counters, coins and damage at the int limits, through the match's own
// components: each stops at the limit (and the sanitizer build sees no
// overflow on the way).
namespace match_test {

namespace {
constexpr int max = std::numeric_limits<int>::max();
constexpr int min = std::numeric_limits<int>::min();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
} // namespace

TEST_F(MatchFixture, CoinsAndDamageStopAtTheIntLimits) {
    e.prefs().set_int(key::score, 2'147'483'600);
    e.prefs().set_int(key::GiveBullets, max);
    e.prefs().set_int(key::GiveBullets1, 1);
    load(R"({"name": "Npc", "components": [{"type": "NpcZombie", "health": 100}]},
            {"name": "Z", "components": [{"type": "FpsZombie", "hitPoints": 100}]})");
    frames(1);
    // The pistol's 40 rounds merged into a full bullet count.
    EXPECT_EQ(pref(key::GiveBullets), max);

    struct Hit {
        float amount;
        int npc_health; // after this hit, starting from 100 each time
    };
    const Hit hits[] = {
        {1e19f, 100 - max}, {3.4e38f, 100 - max}, {-1e19f, max}, {-3.4e38f, max}, {nan, 100}, {25.9f, 75},
    };
    auto* npc = e.find("Npc")->get_component<inventory::NpcZombie>();
    const auto* damage = engine::Registry::global().find("NpcZombie")->operation("Damage");
    for (const Hit& h : hits) {
        npc->health = 100;
        npc->Damage(h.amount);
        EXPECT_EQ(npc->health, h.npc_health) << h.amount;
        // Bound to a button or called by a scenario, the same.
        npc->health = 100;
        damage->invoke_args(*npc, std::array{engine::OperationArg{.number = h.amount}});
        EXPECT_EQ(npc->health, h.npc_health) << h.amount << " through the registry";
    }

    // A second huge hit before the frame sees the first stops at the bottom.
    npc->health = 100;
    npc->Damage(1e19f);
    npc->Damage(1e19f);
    EXPECT_EQ(npc->health, min);
    auto* zombie = e.find("Z")->get_component<fps::FpsZombie>();
    zombie->Damage(1e19f);
    zombie->Damage(1e19f);
    EXPECT_EQ(zombie->hitPoints, min);
    EXPECT_TRUE(zombie->dead());

    // Two kills: the zombie's at once, the NPC's in its next frame; each pays
    // 100 to 199 coins onto 2,147,483,600, which stops at the top.
    frames(1);
    EXPECT_EQ(pref(key::score), max);
    EXPECT_EQ(e.find_path("Canvas/Coins")->get_component<engine::Text>()->text, std::to_string(max));
    e.find("Manager")->get_component<ScoreScript>()->Coinsadd();
    EXPECT_EQ(pref(key::score), max);
}

TEST_F(MatchFixture, AStoredLevelAtTheBottomOfTheIntRangeIsRefusedByItsRangeCheck) {
    for (const int stored : {min, min + 1, -1, 0, 26, max}) {
        e.log().clear();
        e.prefs().set_int(key::level, stored);
        load();
        frames(1);
        EXPECT_TRUE(e.log().contains("level " + std::to_string(stored) + " is not a level of this scene")) << stored;
        for (int n = 1; n <= 25; ++n)
            ASSERT_FALSE(e.find_path("Levels/Level " + std::to_string(n))->active_self()) << stored;
    }
}

} // namespace match_test
