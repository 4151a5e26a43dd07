// The bot's decisions without a scene: what it presses, buys, aims at and
// where it hides.
#include "bot/bot_rules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace bot {
namespace {

TEST(BotScreen, FindsCaptionsAsAReaderDoesAndSkipsWhatCannotBePressed) {
    Screen s;
    s.buttons = {{"BUY  4000", "Canvas/InventoryPanel/M416InfoPanel/M416Buy", {10, 10}, false},
                 {"Buy 4000", "Canvas/ShopPanel/Pack", {20, 20}, true},
                 {"BACK", "Canvas/InventoryPanel/Back", {30, 30}, true}};
    ASSERT_NE(s.find("buy 4000"), nullptr);
    EXPECT_EQ(s.find("buy 4000")->centre.x, 10.f); // the first seen, pressable or not
    EXPECT_EQ(s.find_open("BUY 4000")->centre.x, 20.f);
    EXPECT_EQ(s.find_in("InventoryPanel", "BUY 4000"), nullptr); // that one is not interactable
    EXPECT_EQ(s.find_in("InventoryPanel", "back")->centre.x, 30.f);
    EXPECT_EQ(s.find("PLAY"), nullptr);
}

TEST(BotLevels, NextIsTheLowestOpenNotWonAndKindsFollowTheObjectives) {
    EXPECT_EQ(next_level({1, 9, 17, 25}, {}), 1);
    EXPECT_EQ(next_level({1, 2, 9, 17, 25}, {1}), 2);
    EXPECT_EQ(next_level({1, 25}, {1, 25}), std::nullopt);
    struct Case {
        bool counts, countdown, waves, deathmatch;
        LevelKind kind;
    };
    for (const Case& c : {Case{true, false, false, false, LevelKind::counting},
                          Case{true, false, true, false, LevelKind::waves},
                          Case{false, true, true, false, LevelKind::survival},
                          Case{false, true, true, true, LevelKind::arena}})
        EXPECT_EQ(level_kind(c.counts, c.countdown, c.waves, c.deathmatch), c.kind) << kind_name(c.kind);
}

TEST(BotReport, LinesSayWhatHappened) {
    LevelResult r{3, "elite mission", LevelKind::survival, true, 61.24f, 54, 80, 31};
    EXPECT_EQ(format_result(r), "bot: level 3 (elite mission, survival) won in 61.2 s, HP left 54, shots 80, hits 31");
    LevelResult lost = r;
    lost.level = 4;
    lost.won = false;
    EXPECT_EQ(format_summary({r, lost}, 4, 130.f), "bot: 1 of 4 levels won in 130 s of play (2 played, 1 lost); not won: 4");
    // A level lost and then won is not left among the ones not won.
    LevelResult again = lost;
    again.won = true;
    EXPECT_EQ(format_summary({r, lost, again}, 4, 200.f), "bot: 2 of 4 levels won in 200 s of play (3 played, 1 lost)");
}

TEST(BotShop, ReadsTheCardsAndBuysOnlyABetterWeaponItCanAfford) {
    EXPECT_FLOAT_EQ(damage_per_minute("Damage 28   Fire rate 750/min   Magazine 30"), 21000.f);
    EXPECT_FLOAT_EQ(damage_per_minute("Damage 8 x 9   Fire rate 70/min   Shells 8"), 5040.f);
    EXPECT_FLOAT_EQ(damage_per_minute("Magazine 30"), 0.f);
    EXPECT_EQ(price_of("BUY  4000"), 4000);
    EXPECT_EQ(price_of("EQUIPPED"), 0);

    const std::vector<WeaponOffer> offers = {
        {"AK-47", 0, 19200.f, true},       {"MACHINE GUN", 5000, 19800.f, false}, {"PISTOL", 1000, 5400.f, false},
        {"M416", 4000, 21000.f, false},    {"SHOTGUN", 7000, 5040.f, false},
    };
    struct Case {
        int coins;
        std::optional<std::size_t> pick;
    };
    for (const Case& c : {Case{100, std::nullopt}, Case{1500, std::nullopt}, // the pistol is worse than the AK
                          Case{4500, 3u}, Case{6000, 3u}})
        EXPECT_EQ(choose_purchase(offers, c.coins), c.pick) << c.coins;
    std::vector<WeaponOffer> owned = offers;
    owned[3].owned = true; // the M416 bought: nothing beats it
    EXPECT_EQ(choose_purchase(owned, 100000), std::nullopt);
}

TEST(BotFight, AimsAtTheNearestSeenAndAZombieCloseByFirst) {
    const vec3 eyes{0.f};
    std::vector<SeenEnemy> e = {
        {{0, 0, 30}, true, false, true},  // a shooter in view
        {{0, 0, 10}, false, false, true}, // nearer, behind a wall
        {{5, 0, 0}, true, true, true},    // a zombie close by
    };
    EXPECT_EQ(choose_target(e, eyes), 2u);
    e[2].position = {0, 0, 50}; // the zombie far off: the nearest seen
    EXPECT_EQ(choose_target(e, eyes), 2u - 2u);
    for (auto& x : e) x.visible = false; // none seen: walk to the nearest
    EXPECT_EQ(choose_target(e, eyes), 1u);
    EXPECT_EQ(choose_target({}, eyes), std::nullopt);
}

TEST(BotFight, MouseMotionTurnsTowardTheTargetWithinACap) {
    // Looking along +z; a target to the right (+x) and a little up.
    const vec2 d = look_delta({0, 0, 1}, {1, 0.1f, 1}, 2.f, 100.f);
    EXPECT_NEAR(d.x, 45.f / 2.f, 0.01f);
    EXPECT_GT(d.y, 0.f);
    // Behind and to the left: the short way round, capped.
    const vec2 back = look_delta({0, 0, 1}, {-0.1f, 0, -1}, 2.f, 10.f);
    EXPECT_FLOAT_EQ(back.x, -10.f);
    EXPECT_EQ(look_delta({0, 0, 1}, {0, 0, 1}, 2.f), vec2(0.f));
    EXPECT_NEAR(angle_between({0, 0, 1}, {1, 0, 0}), 90.f, 1e-3f);
}

TEST(BotFight, MovementKeysWalkTheWishedDirectionWhateverTheFacing) {
    struct Case {
        vec3 facing, wish;
        bool w, s, a, d;
    };
    const Case cases[] = {
        {{0, 0, 1}, {0, 0, 5}, true, false, false, false},
        {{0, 0, 1}, {3, 0, 0}, false, false, false, true},
        {{0, 0, 1}, {-3, 0, -3}, false, true, true, false},
        {{1, 0, 0}, {0, 0, 1}, false, false, true, false}, // facing +x, +z is on the left
        {{0, 0, 1}, {0.01f, 0, 0}, false, false, false, false},
    };
    for (const Case& c : cases) {
        const MoveKeys k = move_keys(c.facing, c.wish);
        EXPECT_EQ(k.forward, c.w);
        EXPECT_EQ(k.back, c.s);
        EXPECT_EQ(k.left, c.a);
        EXPECT_EQ(k.right, c.d);
    }
}

TEST(BotFight, CoverIsTheNearestPlaceNoThreatSees) {
    // A wall along x = 2 hides everything beyond it from a threat at x = 10.
    const std::vector<vec3> threats = {{10, 0, 0}};
    auto sees = [](vec3 spot, vec3 threat) { return (spot.x < 2.f) == (threat.x < 2.f); };
    const std::vector<vec3> spots = {{3, 0, 0}, {1, 0, 0}, {-4, 0, 0}, {0, 0, 1}};
    EXPECT_EQ(choose_cover({2.5f, 0, 0}, threats, spots, sees), 1u);
    EXPECT_EQ(choose_cover({2.5f, 0, 0}, threats, {{3, 0, 0}}, sees), std::nullopt);
    EXPECT_TRUE(should_take_cover(40, 100));
    EXPECT_FALSE(should_take_cover(60, 100));
    EXPECT_TRUE(should_use_kit(30, 100, 1));
    EXPECT_FALSE(should_use_kit(30, 100, 0));
    EXPECT_FALSE(should_use_kit(90, 100, 3));
}

} // namespace
} // namespace bot
