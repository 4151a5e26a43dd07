/*
 * Formats a scene as JSON text, loads it into an in-memory engine and gives tests short helpers to
 * advance time and read results back. A test calls load() first, which also fills gm; the other
 * helpers look objects up in the loaded scene by path. Time then moves through frames() in fixed
 * 0.02 s steps. Results are read from object flags, the preference store, the recorder and the log
 * of that one engine.
 */
#pragma once
// A small gameplay scene built in code: the match controller with every
// panel, `levels` inactive level roots with spawn points, framework weapons
// (the pistol drawn), a kill-popup score display, and whatever extra objects
// a test adds.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "match/game_manager.h"
#include "match/level_manager.h"
#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "packages/fps/fps_weapon.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "state/saved_keys.h"

namespace match_test {

// Googletest builds a new fixture for each test, so the engine, its preferences and its log start
// afresh every time. Process-wide statics are outside that reset.
struct MatchFixture : ::testing::Test {
    // The fixed seed makes random draws repeat from run to run, and the in-memory store keeps
    // tests from touching a preference file.
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Borrowed from the scene: null until load() succeeds, and no longer usable once a test
    // destroys Manager.
    GameManager* gm = nullptr;

    // Doubled braces are fmt's escape for literal ones, and a bool prints as true or false, which
    // is valid JSON. The name is pasted in unescaped, so it must not contain quotes or
    // backslashes.
    static std::string panel(const char* name, bool active = false) {
        return fmt::format(R"({{"name": "{}", "active": {}}})", name, active);
    }

    // extra_objects is one or more JSON objects separated by commas, without a leading comma.
    // levels must be at least 1, because the lists below lose their last character and pop_back()
    // needs a non-empty string. A failed assertion here returns from load() only, so the calling
    // test carries on.
    void load(const std::string& extra_objects = "", int levels = 25) {
        std::string roots, spawns, level_refs, spawn_refs;
        // Numbering starts at 1 and the spawn's x equals the level number: level 3 is "Level 3"
        // and its spawn stands at (3, 0, 0).
        for (int n = 1; n <= levels; ++n) {
            roots += fmt::format(R"({{"name": "Level {}", "active": false}},)", n);
            spawns += fmt::format(R"({{"name": "Spawn {}", "position": [{}, 0, 0]}},)", n, n);
            level_refs += fmt::format(R"("Levels/Level {}",)", n);
            spawn_refs += fmt::format(R"("Spawns/Spawn {}",)", n);
        }
        // Each entry was written with a comma after it, and JSON allows none after the last
        // element.
        for (std::string* s : {&roots, &spawns, &level_refs, &spawn_refs}) s->pop_back();
        // Placeholders are filled by position: the level and spawn objects, eleven panels, the two
        // reference lists, then the extra objects. Adding a panel takes both a placeholder under
        // Canvas and an argument in the same place; swapped arguments would still compile but wire
        // up the wrong objects.
        const std::string scene = fmt::format(R"({{"name": "GamePlay 1", "objects": [
            {{"name": "Levels", "children": [{}]}},
            {{"name": "Spawns", "children": [{}]}},
            {{"name": "Player", "tag": "Player"}},
            {{"name": "Guns", "children": [
                {{"name": "Pistol", "components": [{{"type": "FpsWeapon", "haveWeapon": true, "ammo": 40}}]}},
                {{"name": "M416", "active": false, "components": [{{"type": "FpsWeapon"}}]}},
                {{"name": "Mp5", "active": false, "components": [{{"type": "FpsWeapon"}}]}},
                {{"name": "ShotGun", "active": false, "components": [{{"type": "FpsWeapon"}}]}},
                {{"name": "Sniper", "active": false, "components": [{{"type": "FpsWeapon"}}]}},
                {{"name": "Grenade", "active": false, "components": [{{"type": "FpsWeapon", "isGrenade": true}}]}}]}},
            {{"name": "Canvas", "children": [
                {}, {}, {}, {}, {}, {}, {}, {}, {}, {}, {},
                {{"name": "Next", "active": true}}, {{"name": "levelcom", "active": true}}, {{"name": "gamecom", "active": false}},
                {{"name": "Grenades", "components": [{{"type": "Text"}}]}},
                {{"name": "Popups", "children": [{{"name": "Kill 1", "active": false}}, {{"name": "Kill 2", "active": false}}]}},
                {{"name": "HeadShot", "active": false}},
                {{"name": "Coins", "components": [{{"type": "Text"}}]}}]}},
            {{"name": "Music"}},
            {{"name": "Manager", "components": [
                {{"type": "LevelManager", "Levels": [{}], "Player": "Player", "respawnPlayer": true,
                  "playerSpawns": [{}]}},
                {{"type": "GameManager", "pnLevelComplete": "Canvas/LevelComplete", "pnGamePlay": "Canvas/GamePlay",
                  "pnGameOver": "Canvas/GameOver", "pnPause": "Canvas/Pause", "nextButton": "Canvas/Next",
                  "Bullets": "Canvas/Bullets", "levelcom": "Canvas/levelcom", "gamecom": "Canvas/gamecom",
                  "PistolGun": "Guns/Pistol", "M416Gun": "Guns/M416", "Mp5Gun": "Guns/Mp5", "ShotGun": "Guns/ShotGun",
                  "SniperGun": "Guns/Sniper", "Grenade": "Guns/Grenade", "TotalGrenadeLeft": "Canvas/Grenades",
                  "Music": "Music", "settingPanel": "Canvas/Settings", "customizationPanel": "Canvas/Custom",
                  "AdsNotAvailable": "Canvas/AdsNo", "BulletsZeroPanel": "Canvas/BulletsZero"}},
                {{"type": "ScoreScript", "scoreobjects": ["Canvas/Popups/Kill 1", "Canvas/Popups/Kill 2"],
                  "textScore": "Canvas/Coins", "HeadShot": "Canvas/HeadShot"}}]}}{}
            ]}})",
            roots, spawns, panel("LevelComplete"), panel("GamePlay", true), panel("GameOver"), panel("Pause"),
            panel("Bullets", true), panel("Settings"), panel("Custom"), panel("AdsNo"), panel("BulletsZero"),
            panel("Spare1"), panel("Spare2"), level_refs, spawn_refs,
            extra_objects.empty() ? "" : "," + extra_objects);
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(scene, "match fixture", &error)) << error;
        gm = e.find("Manager")->get_component<GameManager>();
    }

    // The player closes every interstitial as soon as it shows (it stops
    // the game under it until then).
    void frames(int n) {
        // Fifty of these frames make one game second. Running all n in a single call would leave
        // an ad open, and the game stopped, for the rest of them.
        for (int i = 0; i < n; ++i) {
            e.run_frames(1, 0.02f);
            engine::ad_service(e).close_interstitial();
        }
    }
    // Reads the object's own flag and ignores its parents. The path must exist, since the result
    // of the lookup is dereferenced directly.
    bool active(const char* path) { return e.find_path(path)->active_self(); }
    int pref(std::string_view k) { return e.prefs().get_int(k); }
    // Counts entries equal to the whole line; a line that merely contains the text is not counted.
    int count_ads(const std::string& line) {
        std::vector<std::string> lines;
        read_recorder(e, "ads", lines);
        return static_cast<int>(std::count(lines.begin(), lines.end(), line));
    }
    int count_log(const std::string& line) {
        return static_cast<int>(std::count(e.log().lines().begin(), e.log().lines().end(), line));
    }
    fps::FpsWeapon& gun(const char* name) {
        return *e.find_path(std::string("Guns/") + name)->get_component<fps::FpsWeapon>();
    }
};

} // namespace match_test
