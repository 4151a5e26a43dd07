/*
 * Checks how a match is won, how enemy waves are refilled, how kills pay and how popups hide. Most
 * tests add the component under test to the fixture scene, run one frame so that it starts, then
 * report deaths through the fps call functions or write a field directly. The outcome is read
 * after a chosen number of 0.02 s frames, often just before and just after the expected moment.
 * The calls are routed per engine, which two of the tests check with a destroyed manager and with
 * a second engine.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "match/enemy_left.h"
#include "match/match_fixture.h"
#include "match/score_script.h"
#include "match/timers.h"
#include "match/zombies_manager.h"
#include "packages/fps/match_calls.h"
#include "platform/ui/text.h"

namespace match_test {

std::string text_of(engine::Engine& e, const char* path) { return e.find_path(path)->get_component<engine::Text>()->text; }

// The Count object carries both the counter and the Text it writes to, so one path serves for the
// wiring and for reading the label.
TEST_F(MatchFixture, CountingLevelCompletesThreeSecondsAfterTheLastKill) {
    load(R"({"name": "Count", "components": [{"type": "EnemyLeft", "enterTotalEnimes": 3,
             "finalEnemyShowText": "Count"}, {"type": "Text"}]})");
    frames(1);
    EXPECT_EQ(text_of(e, "Count"), "3/3");
    // Three deaths arrive between two frames; the label is read after the next frame has redrawn
    // it.
    for (int i = 0; i < 3; ++i) fps::call_counted_enemy_died(e);
    frames(1);
    EXPECT_EQ(text_of(e, "Count"), "0/3");
    frames(148); // 2.96 s
    EXPECT_FALSE(active("Canvas/LevelComplete"));
    // This reaches 3.02 s after the frame that showed 0/3. Checking at 2.96 s and again here
    // brackets the three seconds without depending on the exact frame, which rounding of summed
    // 0.02 s steps could shift.
    frames(3);
    EXPECT_TRUE(active("Canvas/LevelComplete"));
}

// The list is built from objects tagged Flesh, apart from the count of reported deaths, so nothing
// is reported killed here.
TEST_F(MatchFixture, CountingLevelListsTheLivingFleshEachFrame) {
    load(R"({"name": "Count", "components": [{"type": "EnemyLeft", "enterTotalEnimes": 3,
             "finalEnemyShowText": "Count"}, {"type": "Text"}]})");
    // Plain pointers to objects the engine owns. After the destroy below, flesh[1] dangles and
    // must not be read.
    std::vector<engine::GameObject*> flesh;
    for (const char* name : {"A", "B", "C"}) {
        flesh.push_back(&e.create_object(name));
        flesh.back()->set_tag("Flesh");
    }
    frames(1);
    auto* left = e.find("Count")->get_component<EnemyLeft>();
    ASSERT_EQ(left->enemies.size(), 3u);
    EXPECT_EQ(left->enemiesLeft, 3);
    // The kept list shrinks with the level: no stale or dead entries.
    e.destroy_now(*flesh[1]);
    // Being switched off counts as gone just like being destroyed: 3 - 1 - 1 leaves A alone.
    flesh[2]->set_active(false);
    frames(1);
    // Asserted, not expected, because the next line indexes the list and would read past its end
    // if it were empty.
    ASSERT_EQ(left->enemies.size(), 1u);
    EXPECT_EQ(left->enemies[0].get(), flesh[0]);
    EXPECT_EQ(left->enemiesLeft, 1);
}

TEST_F(MatchFixture, CountBelowZeroShowsZeroAndCompletesAFrameLater) {
    load(R"({"name": "Count", "components": [{"type": "EnemyLeft", "enterTotalEnimes": 1,
             "finalEnemyShowText": "Count"}, {"type": "Text"}]})");
    frames(1);
    auto* left = e.find("Count")->get_component<EnemyLeft>();
    // Puts the count below zero directly, as if more deaths were reported than there were enemies.
    // The next frame has to clamp it before drawing, or the label would read -2/1.
    left->myenemiesleft = -2;
    frames(1);
    EXPECT_EQ(text_of(e, "Count"), "0/1");
    EXPECT_EQ(left->myenemiesleft, 0);
    // The drop is handled in frame 2 and the sequence starts in frame 3. These calls end at frame
    // 102, and the flag appears in frame 103, 100 frames or 2 s after the start.
    frames(100); // the sequence began one frame after the drop
    EXPECT_FALSE(gm->isCompleted);
    frames(1);
    EXPECT_TRUE(gm->isCompleted);
}

// Reaching 0 does not end the level; the count must step once more, so a start value of 3 takes
// four one-second steps: 2, 1, 0, -1.
TEST_F(MatchFixture, CountdownCompletesAtMinusOneAndStaysThere) {
    load(R"({"name": "Clock", "components": [{"type": "Timers", "Timess": "Clock", "timess": 3}, {"type": "Text"}]})");
    frames(1);
    EXPECT_EQ(text_of(e, "Clock"), "3");
    frames(155); // 3.12 s: three seconds counted
    EXPECT_EQ(text_of(e, "Clock"), "0");
    EXPECT_FALSE(gm->isCompleted);
    frames(50);
    EXPECT_EQ(text_of(e, "Clock"), "-1");
    EXPECT_TRUE(gm->isCompleted);
    // Another 4 s would take the value to -5 if counting went on after completion.
    frames(200);
    EXPECT_EQ(e.find("Clock")->get_component<Timers>()->timess, -1);
}

// tzZombieCount starts as the size of the first wave and afterwards counts reported deaths waiting
// to be replaced, which is why three deaths read as 3 and not 7.
TEST_F(MatchFixture, WavesAreToppedUpByDeathsAndCapped) {
    load(R"({"name": "Waves", "components": [{"type": "ZombiesManager", "Zombie": "Zombie",
             "SpawnPoints": ["Points/P0", "Points/P1", "Points/P2", "Points/P3"], "tzZombieCount": 4,
             "wait_before_spawn_zombie": 10}]},
          {"name": "Points", "children": [{"name": "P0", "position": [0, 0, 10]}, {"name": "P1", "position": [1, 0, 10]},
             {"name": "P2", "position": [2, 0, 10]}, {"name": "P3", "position": [3, 0, 10]}]})");
    frames(1);
    auto* zm = e.find("Waves")->get_component<ZombiesManager>();
    EXPECT_EQ(zm->CountEnemiesGenerate, 4);
    EXPECT_EQ(zm->Initial_tz_Zombie_Countl, 4);
    // These calls only report deaths. No object is removed, so the first four enemies are still
    // found by tag later on.
    for (int i = 0; i < 3; ++i) fps::call_enemy_dead(e);
    EXPECT_EQ(zm->tzZombieCount, 3);
    // 500 frames are the 10 s between waves; the three waiting deaths bring the total from 4 to 7.
    frames(500);
    EXPECT_EQ(zm->CountEnemiesGenerate, 7);
    // The points differ in x alone, so the distinct x values tell which were used. A set merges
    // repeats, hence the separate check that seven objects exist.
    std::set<float> xs;
    for (auto* o : e.find_all_with_tag("Flesh")) xs.insert(o->position().x);
    EXPECT_EQ(xs, (std::set<float>{0.f, 1.f, 2.f, 3.f}));
    EXPECT_EQ(e.find_all_with_tag("Flesh").size(), 7u);
    for (int i = 0; i < 50; ++i) fps::call_enemy_dead(e); // a corpse reporting every frame
    EXPECT_EQ(zm->tzZombieCount, 4);
    // Fifty reports were held at 4, so the next wave adds four: 7 + 4 = 11.
    frames(500);
    EXPECT_EQ(zm->CountEnemiesGenerate, 11);
    // A call with false queues no replacement.
    zm->ZombieDied(false);
    EXPECT_EQ(zm->tzZombieCount, 0);
}

TEST_F(MatchFixture, KillsPayOneHundredToOneHundredNinetyNineCoins) {
    load();
    frames(1);
    auto* score = e.find("Manager")->get_component<ScoreScript>();
    std::set<int> seen;
    int before = 0;
    // With 100 possible payments, 400 draws should meet nearly all of them; asking for more than
    // 50 different ones catches a stuck or narrow draw without being sensitive to the seed.
    for (int i = 0; i < 400; ++i) {
        score->NewRandomObject();
        // The payment is the growth of the stored total, because currentscore stays at 0
        // throughout.
        const int paid = pref(key::score) - before;
        before = pref(key::score);
        ASSERT_GE(paid, 100);
        ASSERT_LE(paid, 199);
        seen.insert(paid);
    }
    EXPECT_GT(seen.size(), 50u);
    EXPECT_EQ(score->currentscore, 0);
    // Each bool adds as 0 or 1, so the sum is the number of popups showing.
    const int shown = active("Canvas/Popups/Kill 1") + active("Canvas/Popups/Kill 2");
    EXPECT_EQ(shown, 1) << "one popup at a time";
    e.prefs().set_int(key::score, 5); // a purchase elsewhere shows at once
    frames(1);
    EXPECT_EQ(text_of(e, "Canvas/Coins"), "5");
}

TEST_F(MatchFixture, MissingInstancesMakeFrameworkCallsDoNothing) {
    load();
    frames(1);
    fps::call_enemy_dead(e);          // no ZombiesManager in this scene
    fps::call_counted_enemy_died(e);  // no EnemyLeft
    // Takes the match controller and the score component away together. gm dangles from here on.
    e.destroy_now(*e.find("Manager"));
    fps::call_game_over(e);
    fps::call_enemy_killed(e);
    EXPECT_EQ(pref(key::score), 0);
    EXPECT_EQ(count_log("Game Over Fun"), 0);
}

// Each engine has its own table: a second engine's framework (another test's,
// say) neither reaches this engine's match components nor is reached by it.
TEST_F(MatchFixture, FrameworkCallsStayWithTheirEngine) {
    load();
    frames(1);
    engine::Engine other(engine::EngineConfig{.prefs_path = ":memory:", .seed = 2, .log_echo = false});
    // The second engine has no scene, so its call table is empty and the call must do nothing,
    // even though the first engine's manager is alive in the same process.
    fps::call_game_over(other);
    EXPECT_EQ(count_log("Game Over Fun"), 0) << "the static instance belongs to the first engine";
    int theirs = 0;
    fps::match_calls(other).game_over = [&] { ++theirs; };
    fps::call_game_over(other);
    EXPECT_EQ(theirs, 1);
    // Here the call does reach the first engine's manager, which logs once, while the handler
    // counted in theirs stays untouched.
    fps::call_game_over(e);
    EXPECT_EQ(theirs, 1) << "a table set on one engine is that engine's alone";
    EXPECT_EQ(count_log("Game Over Fun"), 1);
}

TEST_F(MatchFixture, PopupsHideThemselves) {
    load(R"({"name": "Popup", "children": [{"name": "Img"}], "components": [{"type": "textscript",
             "txtimage": "Popup/Img", "timew8": 0.5, "parent": "Popup"}]},
          {"name": "Flash", "children": [{"name": "Txt"}], "components": [{"type": "textoffscript", "txt": "Flash/Txt"}]})");
    frames(1);
    // Half a second is 25 frames. With the starting frame 25 have now run and the popup still
    // shows; two more take it past the limit.
    frames(24);
    EXPECT_TRUE(active("Popup"));
    frames(2);
    EXPECT_FALSE(active("Popup"));
    EXPECT_FALSE(active("Popup/Img"));
    e.find_path("Popup")->set_active(true); // shown again: hides again
    // Being switched on again restarts the full wait, so the same 27 frames are enough a second
    // time.
    frames(27);
    EXPECT_FALSE(active("Popup"));
    EXPECT_FALSE(active("Flash/Txt"));
}

} // namespace match_test
