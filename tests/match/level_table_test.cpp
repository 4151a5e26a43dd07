/*
 * Checks how the level table is read from JSON and looked up by level number. parse_level_table is
 * run on small texts written here: good ones are queried through the table's lookups, which return
 * null or an empty flag where a number has nothing, and broken ones must fail with a one-line
 * error naming the place. Nearly all broken texts are a good one with a single replacement, so
 * each case has one cause. The tests that use an engine read the shipped table through level_table
 * and check its values against the game's numbering.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "match/level_table.h"
#include "platform/engine/engine.h"
#include "state/saved_keys.h"

namespace {

// Two modes and an arena: the smallest table the reader takes.
const std::string small_table = R"({
 "modes": [
  {"name": "A", "panel": "EliteMissionPanel", "openings": false, "info_panels": true},
  {"name": "B", "panel": "RoyaleBattlePanel", "openings": true, "info_panels": false}
 ],
 "levels": [
  {"number": 1, "mode": "A", "kind": "count"},
  {"number": 2, "mode": "B", "kind": "survive"},
  {"number": 4, "mode": "B", "kind": "waves", "mark": true}
 ],
 "arena": {"number": 3, "kind": "arena"}
})";

// The small table with a threat for levels 1 and 3 (the arena); level 2 and 4 keep their templates.
const std::string threat_table = R"({
 "modes": [
  {"name": "A", "panel": "EliteMissionPanel", "openings": false, "info_panels": true},
  {"name": "B", "panel": "RoyaleBattlePanel", "openings": true, "info_panels": false}
 ],
 "levels": [
  {"number": 1, "mode": "A", "kind": "count"},
  {"number": 2, "mode": "B", "kind": "survive"},
  {"number": 4, "mode": "B", "kind": "waves", "mark": true}
 ],
 "arena": {"number": 3, "kind": "arena"},
 "threat": [
  {"level": 1, "damage": 2, "accuracy": 0.15, "range": 10, "reaction": 1.6, "bite": 3, "zombie_speed": 2.5},
  {"level": 3, "damage": 6, "accuracy": 1, "range": 25.5, "reaction": 0, "bite": 12, "zombie_speed": 4}
 ]
})";

// Changes the first match only and returns the altered copy. A pattern that no longer occurs is
// reported, because the case would otherwise run on an unbroken table. EXPECT is used since ASSERT
// cannot leave a function that returns a value.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(LevelTable, ReadsModesMarksAndTheArena) {
    LevelTable t;
    std::string error;
    ASSERT_TRUE(parse_level_table(small_table, "levels.json", t, error)) << error;
    // The arena counts as a level: 1, 2 and 4 from the list and 3 from the arena make four.
    EXPECT_EQ(t.level_count(), 4);
    EXPECT_EQ(t.arena, 3);
    EXPECT_EQ(t.mode_of(3), nullptr);
    ASSERT_NE(t.mode_of(4), nullptr);
    EXPECT_EQ(t.mode_of(4)->name, "B");
    // The arena's number lies between the two levels of mode B and must not slip into its list.
    EXPECT_EQ(t.mode_of(4)->levels, (std::vector<int>{2, 4}));
    EXPECT_EQ(t.panel_flag(1), key::EliteMissionPanel);
    EXPECT_EQ(t.panel_flag(3), "");
    // 0 and 5 are the numbers just outside the table; they give an empty flag like the arena,
    // which has no mode.
    EXPECT_EQ(t.panel_flag(0), "");
    EXPECT_EQ(t.panel_flag(5), "");
    EXPECT_TRUE(t.has_mark(4));
    EXPECT_FALSE(t.has_mark(2));
    // The highest number that belongs to a mode, whichever place the arena has in the count.
    EXPECT_EQ(t.last_mode_level(), 4);
}

TEST(LevelTable, ReadsEachLevelsThreat) {
    LevelTable t;
    std::string error;
    ASSERT_TRUE(parse_level_table(threat_table, "levels.json", t, error)) << error;
    const LevelTable::Threat* one = t.threat_of(1);
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->damage, 2);
    EXPECT_FLOAT_EQ(one->accuracy, 0.15f);
    EXPECT_FLOAT_EQ(one->range, 10.f);
    EXPECT_FLOAT_EQ(one->reaction, 1.6f);
    EXPECT_EQ(one->bite, 3);
    EXPECT_FLOAT_EQ(one->zombie_speed, 2.5f);
    // The entry is found by its level number, not its place in the list: level 3 is the second
    // entry.
    ASSERT_NE(t.threat_of(3), nullptr) << "the arena has one too";
    EXPECT_FLOAT_EQ(t.threat_of(3)->range, 25.5f);
    // Levels 2 and 4 exist but have no entry, 0 and 5 do not exist; the answer is null for both
    // kinds, so a caller has to test the pointer.
    EXPECT_EQ(t.threat_of(2), nullptr);
    EXPECT_EQ(t.threat_of(4), nullptr);
    EXPECT_EQ(t.threat_of(0), nullptr);
    EXPECT_EQ(t.threat_of(5), nullptr);
}

TEST(LevelTable, BrokenThreatsNameTheEntryAndKey) {
    const struct {
        const char* name;
        // Places in the errors count from 0, so /threat/1 is the entry for level 3. Changing that
        // entry to level 1 makes it the repeat, and the error points at it and names /threat/0 as
        // the first. In the "not a list" row the old list moves under another key, which keeps the
        // text valid JSON so that the type check is what fails.
        std::string from, to, error;
    } cases[] = {
        {"not a list", R"( "threat": [
  {"level": 1,)", R"( "threat": 7, "unused": [
  {"level": 1,)", "levels.json: /threat: expects a list, got 7"},
        {"unknown level", R"({"level": 3,)", R"({"level": 9,)", "levels.json: /threat/1/level: no level 9 in the table"},
        {"level as text", R"({"level": 3,)", R"({"level": "3",)",
         R"(levels.json: /threat/1/level: no level "3" in the table)"},
        {"level given twice", R"({"level": 3,)", R"({"level": 1,)", "levels.json: /threat/1/level: level 1 is also /threat/0"},
        {"missing key", R"("reaction": 1.6, )", "", "levels.json: /threat/0: missing 'reaction'"},
        {"accuracy above 1", R"("accuracy": 0.15)", R"("accuracy": 1.5)",
         "levels.json: /threat/0/accuracy: expects a number from 0 to 1, got 1.5"},
        {"negative reaction", R"("reaction": 1.6)", R"("reaction": -1)",
         "levels.json: /threat/0/reaction: expects a number from 0 to 10, got -1"},
        {"damage not whole", R"("damage": 2,)", R"("damage": 2.5,)",
         "levels.json: /threat/0/damage: expects a whole number from 0 to 100, got 2.5"},
        {"bite as text", R"("bite": 3,)", R"("bite": "3",)",
         R"(levels.json: /threat/0/bite: expects a whole number from 0 to 100, got "3")"},
        {"zombies standing still", R"("zombie_speed": 2.5)", R"("zombie_speed": 0)",
         "levels.json: /threat/0/zombie_speed: expects a number from 0.5 to 10, got 0"},
        {"range of nothing", R"("range": 10,)", R"("range": 0,)",
         "levels.json: /threat/0/range: expects a number from 1 to 100, got 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTable t;
        std::string error;
        EXPECT_FALSE(parse_level_table(replaced(threat_table, c.from, c.to), "levels.json", t, error));
        // rfind with position 0 finds the text only at the very start, so this is a "starts with"
        // test and whatever follows in the message is left open.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(LevelTable, BrokenTablesGiveOneLineNamingThePlace) {
    const struct {
        const char* name;
        std::string text;
        // Compared in full, except for the row that is not JSON. In the gap row the numbers become
        // 1, 2, 5 and the arena's 3: four levels in all, so they must run from 1 to 4, and 4 is
        // the one missing. The "no arena" row also takes out the comma before the arena, or the
        // text would fail as JSON first.
        std::string error;
    } cases[] = {
        {"missing field", replaced(small_table, R"("mode": "B", "kind": "survive")", R"("kind": "survive")"),
         "levels.json: /levels/1: missing 'mode'"},
        {"wrong type", replaced(small_table, R"("number": 2,)", R"("number": "2",)"),
         R"(levels.json: /levels/1/number: expects a level number from 1 to 999, got "2")"},
        {"wrong type of a flag", replaced(small_table, R"("mark": true)", R"("mark": 1)"),
         "levels.json: /levels/2/mark: expects true or false, got 1"},
        {"duplicate number", replaced(small_table, R"("number": 4,)", R"("number": 2,)"),
         "levels.json: /levels/2/number: level 2 is also /levels/1"},
        {"arena on a level's number", replaced(small_table, R"("number": 3, "kind": "arena")",
                                               R"("number": 1, "kind": "arena")"),
         "levels.json: /arena/number: level 1 is also /levels/0"},
        {"unknown mode", replaced(small_table, R"("mode": "A")", R"("mode": "C")"),
         "levels.json: /levels/0/mode: unknown mode 'C' (modes: A, B)"},
        {"unknown kind", replaced(small_table, R"("kind": "count")", R"("kind": "escort")"),
         "levels.json: /levels/0/kind: unknown kind 'escort' (kinds: count, survive, waves)"},
        {"mode without a menu panel", replaced(small_table, R"("panel": "RoyaleBattlePanel")", R"("panel": "X")"),
         "levels.json: /modes/1/panel: no menu panel 'X' (panels: EliteMissionPanel, RoyaleBattlePanel, "
         "CombatFieldPanel)"},
        {"gap in the numbers", replaced(small_table, R"("number": 4,)", R"("number": 5,)"),
         "levels.json: /levels: no level 4; levels are numbered 1 to 4 without a gap"},
        {"number far out", replaced(small_table, R"("number": 4,)", R"("number": 100000,)"),
         "levels.json: /levels/2/number: expects a level number from 1 to 999, got 100000"},
        {"mode with no level", replaced(small_table, R"("mode": "A")", R"("mode": "B")"),
         "levels.json: /modes/0: mode 'A' has no level"},
        {"no arena", replaced(small_table, R"(,
 "arena": {"number": 3, "kind": "arena"})", ""),
         "levels.json: /: missing 'arena'"},
        {"not JSON", "{\"modes\": [", "levels.json: "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTable t;
        // 7 is the arena of none of these texts, so a reader that wrote to the target before
        // finding the error would be caught below.
        t.arena = 7;
        std::string error;
        EXPECT_FALSE(parse_level_table(c.text, "levels.json", t, error));
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
        // After the file name comes the JSON parser's own wording, so only the start is compared
        // here.
        if (std::string(c.name) == "not JSON")
            EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        else
            EXPECT_EQ(error, c.error);
        EXPECT_EQ(t.arena, 7) << "a broken table leaves the target as it was";
    }
}

// The shipped table keeps the modes, marks and arena the saved keys mean.
// The small table with a look for mode A and the arena; mode B keeps the scene's sky.
const std::string look_table = R"({
 "modes": [
  {"name": "A", "panel": "EliteMissionPanel", "openings": false, "info_panels": true,
   "look": {"zenith": [0.2, 0.4, 0.8], "horizon": [0.7, 0.8, 0.9], "ground": [0.6, 0.5, 0.4], "fog": [0.8, 0.8, 0.7],
            "sun_color": [1, 0.9, 0.8], "ambient": [0.4, 0.4, 0.5], "sun_intensity": 1.1, "sun_pitch": 38,
            "sun_yaw": 35, "sun_size": 2.5, "fog_start": 45, "fog_end": 230}},
  {"name": "B", "panel": "RoyaleBattlePanel", "openings": true, "info_panels": false}
 ],
 "levels": [
  {"number": 1, "mode": "A", "kind": "count"},
  {"number": 2, "mode": "B", "kind": "survive"}
 ],
 "arena": {"number": 3, "kind": "arena"},
 "arena_look": {"zenith": [0.3, 0.2, 0.2], "horizon": [0.8, 0.5, 0.3], "ground": [0.3, 0.2, 0.2], "fog": [0.6, 0.4, 0.4],
                "sun_color": [1, 0.7, 0.5], "ambient": [0.4, 0.4, 0.4], "sun_intensity": 1, "sun_pitch": 24,
                "sun_yaw": -160, "sun_size": 0, "fog_start": 30, "fog_end": 150}
})";

TEST(LevelTable, ReadsEachModesLookAndTheArenas) {
    LevelTable t;
    std::string error;
    ASSERT_TRUE(parse_level_table(look_table, "levels.json", t, error)) << error;
    // Level 1 has no look of its own; it gets the one of its mode, A.
    const LevelLook* a = t.look_of(1);
    ASSERT_NE(a, nullptr);
    // Colours are red, green, blue from index 0, so this is the blue of [0.2, 0.4, 0.8].
    EXPECT_FLOAT_EQ(a->zenith[2], 0.8f);
    EXPECT_FLOAT_EQ(a->sun_pitch, 38.f);
    EXPECT_FLOAT_EQ(a->fog_end, 230.f);
    EXPECT_EQ(t.look_of(2), nullptr) << "mode B has none";
    ASSERT_NE(t.look_of(3), nullptr) << "the arena's own";
    // A negative yaw is kept as written, not turned into 200.
    EXPECT_FLOAT_EQ(t.look_of(3)->sun_yaw, -160.f);
    // The table has levels 1 to 3, so 0 and 4 are the first numbers outside it on either side.
    EXPECT_EQ(t.look_of(0), nullptr);
    EXPECT_EQ(t.look_of(4), nullptr);
}

TEST(LevelTable, BrokenLooksNameTheModeAndKey) {
    struct Case {
        const char* name;
        // Each pattern has to fit just one of the two looks: "sun_pitch": 24 is the arena's, while
        // mode A has 38. In the fog row the end drops to 40 with the start still at 45, and the
        // error is placed at fog_start although fog_end was changed.
        std::string from, to, error;
    };
    const Case cases[] = {
        {"not an object", R"("look": {"zenith")", R"("look": 3, "unused": {"zenith")",
         "levels.json: /modes/0/look: expects an object, got 3"},
        {"missing colour", R"("horizon": [0.7, 0.8, 0.9], )", "", "levels.json: /modes/0/look: missing 'horizon'"},
        {"colour of two channels", R"("fog": [0.8, 0.8, 0.7])", R"("fog": [0.8, 0.8])",
         "levels.json: /modes/0/look/fog: expects [r, g, b] from 0 to 1, got [0.8,0.8]"},
        {"colour over 1", R"("sun_color": [1, 0.7, 0.5])", R"("sun_color": [2, 0.7, 0.5])",
         "levels.json: /arena_look/sun_color: expects [r, g, b] from 0 to 1"},
        {"sun under the horizon", R"("sun_pitch": 24)", R"("sun_pitch": -5)",
         "levels.json: /arena_look/sun_pitch: expects a number from 1 to 90, got -5"},
        {"fog ending before it starts", R"("fog_end": 230)", R"("fog_end": 40)",
         "levels.json: /modes/0/look/fog_start: fog starts at 45 m, not before its end at 40 m"},
        {"unknown key", R"("sun_size": 2.5, )", R"("sun_size": 2.5, "moon": 1, )",
         "levels.json: /modes/0/look: unknown key 'moon'"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LevelTable t;
        std::string error;
        EXPECT_FALSE(parse_level_table(replaced(look_table, c.from, c.to), "levels.json", t, error));
        // Only the start is compared, so the colour row may leave out the value that the message
        // goes on to quote.
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    }
}

TEST(LevelTable, ShippedLooksDifferByModeAndLeaveEnemiesVisibleAt30m) {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    auto t = level_table(e, error);
    ASSERT_NE(t, nullptr) << error;
    // One level from each of the three modes, then the arena.
    const LevelLook* looks[] = {t->look_of(1), t->look_of(9), t->look_of(17), t->look_of(25)};
    for (std::size_t i = 0; i < std::size(looks); ++i) {
        SCOPED_TRACE(i);
        // Must stop the test here: the lines below read through the pointer, and later rounds
        // compare with this look again.
        ASSERT_NE(looks[i], nullptr);
        // The shader's fog is the square of the way from start to end: at 30 m a figure keeps most of its colour.
        const float way = std::clamp((30.f - looks[i]->fog_start) / (looks[i]->fog_end - looks[i]->fog_start), 0.f, 1.f);
        // The limit allows a way of up to about 0.44. Fog from 10 to 60 m gives 20 / 50 = 0.4 at
        // 30 m, squared 0.16, and passes; from 10 to 50 m it gives 0.5, squared 0.25, and fails.
        // Fog that starts beyond 30 m is clamped to 0.
        EXPECT_LT(way * way, 0.2f);
        // Comparing with earlier looks only covers each pair once and touches no pointer that has
        // not been checked yet.
        for (std::size_t j = 0; j < i; ++j) EXPECT_NE(looks[i]->zenith, looks[j]->zenith) << "like look " << j;
    }
    // Compares addresses, not values: look_of must hand out the mode's own look, so all levels of
    // a mode share one. The loop ends at 24 because the arena has no mode to take it from.
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(t->look_of(n), &*t->mode_of(n)->look) << "level " << n;
}

TEST(LevelTable, ShippedTableKeepsTheSavedKeysMeaning) {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    auto t = level_table(e, error);
    ASSERT_NE(t, nullptr) << error;
    EXPECT_EQ(t->arena, 25);
    EXPECT_EQ(t->level_count(), 25);
    EXPECT_EQ(t->last_mode_level(), 24);
    // Runs one past the last level, so 26 checks a number outside the table; both it and the arena
    // at 25 expect an empty flag and no mark.
    for (int n = 1; n <= 26; ++n) {
        SCOPED_TRACE(n);
        const std::string_view flag = n <= 8 ? key::EliteMissionPanel
                                    : n <= 16 ? key::RoyaleBattlePanel
                                    : n <= 24 ? key::CombatFieldPanel
                                              : std::string_view{};
        EXPECT_EQ(t->panel_flag(n), flag);
        // Marks start at 10, not 9: the second mode's first level has none, while 17, the first of
        // the third mode, has one.
        EXPECT_EQ(t->has_mark(n), n >= 10 && n <= 24);
        // Null for 25 and 26, which skips the mode checks for them.
        if (const LevelMode* m = t->mode_of(n)) {
            EXPECT_EQ(m->openings, n >= 9);
            EXPECT_EQ(m->info_panels, n <= 8);
        }
    }
    for (int n = 1; n <= 25; ++n) EXPECT_NE(t->threat_of(n), nullptr) << "level " << n << " has a threat";
    // Compares pointers, so the second call must give back the same table object, not an equal one
    // read again.
    EXPECT_EQ(level_table(e, error), t) << "read once per engine";
}

} // namespace
