/*
 * Builds a level selection scene from text and checks which of its 24 level buttons are open,
 * which lock pictures show, and what choosing a level or leaving the screen does. A test writes
 * the saved keys it needs, then calls load(), which makes the scene, sets the lock pictures and
 * runs one frame; only then are buttons, panels and keys read back. Loads within one test share an
 * engine and its store, so saved keys last from one load to the next unless they are deleted.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include <fmt/format.h>

#include "match/level_selection.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"
#include "state/saved_keys.h"

namespace {

// 24 level buttons with their "lock" children, a mission panel per level,
// eight information panels and the start panel.
struct LevelSelectionTest : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    LevelSelection* sel = nullptr;

    // `switches`: whether the lock pictures of levels 9 and 17 are set.
    void load(bool multiple_locks, bool switches = true) {
        std::string buttons, missions, infos, levels, mission_refs, info_refs;
        // Doubled braces come out of fmt as single ones, which is why the JSON here looks heavier
        // than the scene it makes. The names carry the level number, and the helpers below find
        // buttons and locks by it.
        for (int n = 1; n <= 24; ++n) {
            buttons += fmt::format(R"({{"name": "L{}", "components": [{{"type": "Button"}}],
                "children": [{{"name": "lock", "components": [{{"type": "Image"}}]}}]}},)", n);
            missions += fmt::format(R"({{"name": "M{}", "active": false}},)", n);
            levels += fmt::format(R"("Levels/L{}",)", n);
            mission_refs += fmt::format(R"("Missions/M{}",)", n);
        }
        for (int n = 1; n <= 8; ++n) {
            // Only I1 starts active, which lets a test tell panels left alone from panels
            // switched.
            infos += fmt::format(R"({{"name": "I{}", "active": {}}},)", n, n == 1);
            info_refs += fmt::format(R"("Infos/I{}",)", n);
        }
        // Each piece was added with a trailing comma, which JSON does not allow before a closing
        // bracket. Every string has at least one entry by now, so there is a last character to
        // drop.
        for (std::string* s : {&buttons, &missions, &infos, &levels, &mission_refs, &info_refs}) s->pop_back();
        const std::string scene = fmt::format(
            R"({{"objects": [
            {{"name": "Levels", "children": [{}]}},
            {{"name": "Missions", "children": [{}]}},
            {{"name": "Infos", "children": [{}]}},
            {{"name": "Start", "active": false, "components": [{{"type": "Animator"}}]}},
            {{"name": "Selection", "components": [{{"type": "LevelSelection", "levels": [{}],
              "multipleLocks": {}, "startmission": "Start",
              "MissionsSelection": [{}], "MissionsSelectionInfo": [{}]}}]}}
            ]}})",
            buttons, missions, infos, levels, multiple_locks, mission_refs, info_refs);
        std::string error;
        // A failed ASSERT leaves only this function, not the test that called it, and needs a
        // function returning void.
        ASSERT_TRUE(e.scenes().load_text_now(scene, "level selection", &error)) << error;
        // Fetched again on each load, since the component belongs to the scene just made.
        sel = e.find("Selection")->get_component<LevelSelection>();
        // Pictures made here, so each level's lock is told apart by name.
        sel->lockSprite = {"lock", engine::make_sprite("lock", nullptr)};
        for (int n = 1; n <= 24; ++n) {
            const std::string name = fmt::format("lock{}", n);
            sel->multipleLockSprite.push_back({name, engine::make_sprite(name, nullptr)});
        }
        // The list counts from 0, so entries 8 and 16 are the pictures of levels 9 and 17. The
        // entries are emptied rather than removed, which keeps the other levels at their places.
        if (!switches) sel->multipleLockSprite[8] = sel->multipleLockSprite[16] = {};
        // The frame runs after the pictures are set, so what the tests read comes from a component
        // that had them.
        e.run_frames(1, 0.02f);
    }

    // Reads the button and also checks that its lock is shown exactly when it cannot be pressed. A
    // mismatch is reported but does not stop the test.
    bool open(int n) {
        const engine::GameObject& b = *e.find_path(fmt::format("Levels/L{}", n));
        const bool interactable = b.get_component<engine::Button>()->interactable;
        EXPECT_EQ(interactable, !b.find_child("lock")->active_self()) << "level " << n;
        return interactable;
    }
    std::set<int> open_levels() {
        std::set<int> out;
        for (int n = 1; n <= 24; ++n)
            if (open(n)) out.insert(n);
        return out;
    }
    std::string lock_picture(int n) {
        return e.find_path(fmt::format("Levels/L{}/lock", n))->get_component<engine::Image>()->sprite.name;
    }
    // Both ends are included: range(9, 13) gives five levels. With b below a the set is empty.
    static std::set<int> range(int a, int b) {
        std::set<int> s;
        for (int n = a; n <= b; ++n) s.insert(n);
        return s;
    }
    static std::set<int> join(std::set<int> a, const std::set<int>& b) {
        a.insert(b.begin(), b.end());
        return a;
    }
};

TEST_F(LevelSelectionTest, FreshStoreWithModeLocksOpensEachModesFirstLevel) {
    load(true);
    EXPECT_EQ(open_levels(), (std::set<int>{1, 9, 17}));
    EXPECT_EQ(lock_picture(2), "lock2");
    EXPECT_EQ(lock_picture(24), "lock24");
}

TEST_F(LevelSelectionTest, FreshStoreWithOneLockPictureOpensLevelOneOnly) {
    load(false);
    EXPECT_EQ(open_levels(), (std::set<int>{1}));
    EXPECT_EQ(lock_picture(9), "lock");
    EXPECT_EQ(lock_picture(24), "lock");
}

// Each row adds up its sources. With unlock 3, level 13 and mode locks, unlock opens 1 to 3, the
// chosen level opens 9 to 13, and the mode locks add 17. A mark works like a chosen level: 19
// opens 17 to 19, while level 2, chosen in the same row, stays shut because unlock is 1.
TEST_F(LevelSelectionTest, OpeningRules) {
    const struct {
        const char* name;
        int unlock, level;
        int mark; // a reached-level mark set, 0 for none
        bool multiple, switches;
        std::set<int> open;
    } cases[] = {
        {"everything unlocked", 24, 1, 0, true, true, range(1, 24)},
        {"chosen level opens its mode up to it", 3, 13, 0, true, true, join(join(range(1, 3), range(9, 13)), {17})},
        {"third mode by choice", 1, 20, 0, true, true, join({1, 9}, range(17, 20))},
        {"mark opens without mode locks", 1, 2, 19, false, true, join({1}, range(17, 19))},
        {"mark of the second mode", 2, 1, 12, true, true, join(join({1, 2}, range(9, 12)), {17})},
        {"no switch pictures leaves 9 and 17 to the linear rule", 1, 1, 0, true, false, {1}},
        {"level 9 chosen opens nothing more", 1, 9, 0, true, false, {1}},
        {"arena level opens nothing", 1, 25, 0, true, true, {1, 9, 17}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The rows share one store, so the keys of the row before are wiped first, and the new
        // ones are written before load() shows the scene.
        e.prefs().delete_all();
        e.prefs().set_int(key::levelUnlock, c.unlock);
        e.prefs().set_int(key::level, c.level);
        if (c.mark) e.prefs().set_int(key::reached_level(c.mark), 1);
        load(c.multiple, c.switches);
        EXPECT_EQ(open_levels(), c.open);
    }
}

TEST_F(LevelSelectionTest, MarksCountOnlyWhenExactlyOne) {
    // Level 14 lies inside the second mode, so a mark of 1 there would open 9 to 14; the value 2
    // must open nothing.
    e.prefs().set_int(key::reached_level(14), 2);
    e.prefs().set_int(key::reached_level(9), 1); // no mark is read for 9
    load(false);
    EXPECT_EQ(open_levels(), (std::set<int>{1}));
}

TEST_F(LevelSelectionTest, ChoosingShowsItsPanelsAndStoresTheLevelAtOnce) {
    load(true);
    // No frame runs between the call and the checks, so panels and saved level must change inside
    // the call itself. There are only eight information panels, and 12 has none.
    sel->btnSelectLevel(12);
    EXPECT_TRUE(e.find_path("Start")->active_self());
    for (int n = 1; n <= 24; ++n) EXPECT_EQ(e.find_path(fmt::format("Missions/M{}", n))->active_self(), n == 12);
    EXPECT_TRUE(e.find_path("Infos/I1")->active_self()); // information panels left as they were
    EXPECT_EQ(e.prefs().get_int(key::level), 12);
    EXPECT_EQ(sel->mylevelselect, 12);

    sel->btnSelectLevel(3);
    for (int n = 1; n <= 8; ++n) EXPECT_EQ(e.find_path(fmt::format("Infos/I{}", n))->active_self(), n == 3);
    EXPECT_EQ(sel->j, 2);
    EXPECT_EQ(sel->k, 2);
    EXPECT_EQ(e.prefs().get_int(key::level), 3);
    // The fallback of -1 tells a stored 0 from a key that was never written.
    EXPECT_EQ(e.prefs().get_int(key::score, -1), 0); // the whole record is saved
}

TEST_F(LevelSelectionTest, PlayArenaAndBackLeaveAfterTheirWaits) {
    // Plain functions rather than member pointers: the sanitizer build takes a
    // call through a member pointer held in a local table for a misaligned access.
    const struct {
        void (*op)(LevelSelection&);
        // At 0.02 s a frame, 150, 100 and 50 frames are waits of 3, 2 and 1 seconds.
        int frames; // 50 per second
        const char* scene;
    } cases[] = {
        {[](LevelSelection& s) { s.playbutton(); }, 150, "LoadingScene"},
        {[](LevelSelection& s) { s.TDMMode(); }, 100, "LoadingScene"},
        {[](LevelSelection& s) { s.btn_back(); }, 50, "MainMenu"},
    };
    for (const auto& c : cases) {
        load(true);
        c.op(*sel);
        // Stops two frames short of the wait, then goes one frame past it: for 150 the scene must
        // still be there after 148 frames and gone after 151. The margin keeps rounding in the
        // summed frame times from deciding the result.
        e.run_frames(c.frames - 2, 0.02f);
        EXPECT_EQ(e.scenes().current_scene(), "level selection");
        e.run_frames(3, 0.02f);
        // The loading scene moves on to the match at once.
        const std::string now = e.scenes().current_scene();
        EXPECT_TRUE(now == c.scene || (std::string(c.scene) == "LoadingScene" && now == "GamePlay 1")) << now;
    }
    // Read after all three rows on one store. No row picks a level with btnSelectLevel, so the 25
    // comes from what the calls in the table set off.
    EXPECT_EQ(e.prefs().get_int(key::level), 25);
    EXPECT_TRUE(e.device().activity_indicator_running());
}

} // namespace
