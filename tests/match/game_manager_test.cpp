/*
 * Plays through the stages of a match by calling the buttons and end events on gm, then checks the
 * stored preferences, the log, the recorded adverts, the time scale and the active canvas panels.
 * Start-up work happens in the first frame after load(), so a stored level or a test setting has
 * to be in place before that frame runs. Later waits are counted in frames of 0.02 s, which makes
 * the frame numbers part of what is tested. Preferences, log and advert records outlive a reload
 * within one test, so the tests that load repeatedly either reset them or count the running total.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "match/match_fixture.h"
#include "platform/audio/audio_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text.h"

namespace match_test {

TEST_F(MatchFixture, LevelSetUpActivatesTheChosenLevelOnItsSpawnPoint) {
    e.prefs().set_int(key::level, 7);
    load();
    frames(1);
    for (int n = 1; n <= 25; ++n) EXPECT_EQ(active(fmt::format("Levels/Level {}", n).c_str()), n == 7) << n;
    EXPECT_FLOAT_EQ(e.find("Player")->position().x, 7.f);
    EXPECT_EQ(count_log("level 7"), 1);
}

TEST_F(MatchFixture, LevelOutsideTheSceneActivatesNothing) {
    // The scene holds levels 1 to 25, so 0 and 26 are the nearest values outside on either side.
    // Clearing the log on each pass ties the single message to that pass.
    for (int level : {0, 26}) {
        e.log().clear();
        e.prefs().set_int(key::level, level);
        load();
        frames(1);
        for (int n = 1; n <= 25; ++n) EXPECT_FALSE(active(fmt::format("Levels/Level {}", n).c_str()));
        EXPECT_EQ(std::count_if(e.log().lines().begin(), e.log().lines().end(),
                                [](const std::string& l) { return l.find("no level activated") != std::string::npos; }),
                  1);
    }
}

TEST_F(MatchFixture, TestModeSavesItsLevelFirstAndKeepsThePlayerWithoutRespawn) {
    load();
    auto* lm = e.find("Manager")->get_component<LevelManager>();
    // These fields go in between load() and the first frame, because level set-up reads them in
    // that frame. With respawnPlayer off the player stays at x = 0 instead of moving to a spawn
    // point.
    lm->testLevel = true;
    lm->testLevelNum = 3;
    lm->respawnPlayer = false;
    frames(1);
    EXPECT_EQ(pref(key::level), 3);
    EXPECT_TRUE(active("Levels/Level 3"));
    EXPECT_FLOAT_EQ(e.find("Player")->position().x, 0.f);
    EXPECT_EQ(count_log("level 3"), 1);
}

TEST_F(MatchFixture, RepeatedLevelCompleteShowsThePanelOnceAfterASecond) {
    e.prefs().set_int(key::level, 5);
    e.prefs().set_int(key::levelUnlock, 5);
    load();
    frames(1);
    for (int i = 0; i < 60; ++i) {
        gm->LevelComplete();
        frames(1);
    }
    // 60 frames = 1.2 s: the panel came at 1 s, and the game is paused.
    EXPECT_TRUE(active("Canvas/LevelComplete"));
    EXPECT_FALSE(active("Canvas/GamePlay"));
    EXPECT_EQ(e.time().time_scale(), 0.f);
    // Sixty calls raise the unlocked level only once, from 5 to 6, while the interstitial is
    // requested on every call.
    EXPECT_EQ(pref(key::levelUnlock), 6);
    EXPECT_EQ(count_log("Level Complete Fun"), 1);
    EXPECT_EQ(count_log("Level Complete"), 1);
    EXPECT_EQ(count_ads("interstitial requested"), 60);
    EXPECT_TRUE(active("Canvas/levelcom"));
    EXPECT_TRUE(active("Canvas/Next"));
}

TEST_F(MatchFixture, UnlockOnlyFromTheHighestOpenLevelAndNeverBeyondTheLast) {
    struct Case { int level, unlock, expected; bool last; };
    // Finishing level 5 with 5 unlocked opens 6, but replaying 3 with 6 unlocked leaves 6 alone.
    // Level 24 opens 25, and 25 has nothing after it, so the mark stays and the final panel
    // replaces the usual one and the Next button.
    for (const Case c : {Case{5, 5, 6, false}, Case{3, 6, 6, false}, Case{24, 24, 25, false}, Case{25, 25, 25, true}}) {
        e.prefs().set_int(key::level, c.level);
        e.prefs().set_int(key::levelUnlock, c.unlock);
        load();
        frames(1);
        gm->LevelComplete();
        // 51 frames are 1.02 s, just past the one-second wait before the panel.
        frames(51);
        EXPECT_EQ(pref(key::levelUnlock), c.expected) << c.level;
        EXPECT_EQ(active("Canvas/gamecom"), c.last) << c.level;
        EXPECT_EQ(active("Canvas/levelcom"), !c.last) << c.level;
        EXPECT_EQ(active("Canvas/Next"), !c.last) << c.level;
    }
}

TEST_F(MatchFixture, TheFirstEndDecidesWhatIsShown) {
    load();
    frames(1);
    // A death during the win's one-second wait: the win still shows.
    gm->LevelComplete();
    // The death comes 0.2 s into the wait. The 45 frames after it bring the total to 1.1 s, so the
    // win's panel is due by then.
    frames(10);
    gm->GameOver();
    frames(45);
    EXPECT_TRUE(active("Canvas/LevelComplete"));
    EXPECT_FALSE(active("Canvas/GameOver"));
    EXPECT_EQ(count_ads("rewarded video requested"), 0);
    EXPECT_EQ(count_log("Game Over Fun"), 1);

    load();
    frames(1);
    gm->GameOver();
    gm->GameOver();
    gm->LevelComplete();
    frames(60);
    EXPECT_TRUE(active("Canvas/GameOver"));
    EXPECT_FALSE(active("Canvas/LevelComplete"));
    EXPECT_EQ(e.time().time_scale(), 0.f);
    EXPECT_EQ(count_log("Game Over Fun"), 2); // once per scene
}

TEST_F(MatchFixture, GameOverAsksForAVideoUnlessAdvertsAreOff) {
    for (int no_ads : {0, 1}) {
        e.prefs().set_int(key::No_ADS, no_ads);
        load();
        frames(1);
        // Drops the adverts recorded at start-up and in the previous pass, so the count covers
        // this GameOver alone.
        e.system<engine::AdService>()->clear_recorded();
        gm->GameOver();
        EXPECT_EQ(count_ads("rewarded video shown"), no_ads ? 0 : 1) << no_ads;
    }
}

TEST_F(MatchFixture, NextButtonWritesTheModeFlagAndTheReachedMark) {
    // The flag follows the level being entered, not the one left: 8 leads to 9 and sets
    // RoyaleBattlePanel, 20 leads to 21 and sets CombatFieldPanel. Level 25 stays at 25, and
    // arriving there sets no flag. The reached mark is written for 21 and 10 but not for 9, 4 or
    // 25.
    struct Case { int level, next; const char* flag; bool mark; };
    for (const Case c : {Case{8, 9, "RoyaleBattlePanel", false}, Case{20, 21, "CombatFieldPanel", true},
                         Case{3, 4, "EliteMissionPanel", false}, Case{25, 25, nullptr, false},
                         Case{24, 25, nullptr, false}, Case{9, 10, "RoyaleBattlePanel", true}}) {
        // Without this, a mode flag or reached mark from the previous case would still be stored
        // and spoil the checks for the other flags.
        e.prefs().delete_all();
        e.prefs().set_int(key::level, c.level);
        load();
        frames(1);
        gm->btn_Next();
        EXPECT_EQ(pref(key::level), c.next) << c.level;
        for (auto flag : {key::EliteMissionPanel, key::RoyaleBattlePanel, key::CombatFieldPanel})
            EXPECT_EQ(pref(flag), c.flag && flag == c.flag ? 1 : 0) << c.level << " " << flag;
        EXPECT_EQ(e.prefs().has_key(key::reached_level(c.next)), c.mark) << c.level;
        frames(1);
        EXPECT_EQ(e.scenes().current_scene(), "MainMenu");
    }
}

TEST_F(MatchFixture, EveryFrameHandsWeaponsAndGrenadesToTheFramework) {
    // A negative grenade count has to be stored back as 0 and shown as 0.
    e.prefs().set_int(key::grenade, -3);
    e.prefs().set_int(key::Mp5, 1);
    e.prefs().set_int(key::Sniper, 2); // flags count only at 1
    load();
    frames(1);
    EXPECT_EQ(pref(key::grenade), 0);
    EXPECT_EQ(e.find_path("Canvas/Grenades")->get_component<engine::Text>()->text, "0");
    EXPECT_TRUE(gun("Mp5").haveWeapon);
    EXPECT_FALSE(gun("Sniper").haveWeapon);
    e.prefs().set_int(key::grenade, 4);
    e.prefs().set_int(key::Mp5, 0);
    frames(1);
    EXPECT_EQ(gun("Grenade").ammo, 4);
    EXPECT_TRUE(gun("Mp5").haveWeapon) << "never cleared";
}

TEST_F(MatchFixture, EmptyWeaponPausesUntilAmmunitionOrResume) {
    load();
    frames(1);
    gun("Pistol").ammo = 0;
    frames(1);
    EXPECT_TRUE(active("Canvas/BulletsZero"));
    EXPECT_EQ(e.time().time_scale(), 0.f);
    gm->IncreaseAmmo();
    EXPECT_EQ(gun("Pistol").ammo, 250);
    EXPECT_FALSE(active("Canvas/BulletsZero"));
    EXPECT_EQ(e.time().time_scale(), 1.f);

    gun("Pistol").ammo = 0;
    frames(1);
    e.time().set_time_scale(1.f); // something raised it: the panel pauses again
    frames(1);
    EXPECT_EQ(e.time().time_scale(), 0.f);
    gm->ResumeToPlay();
    // Several frames run here because the empty-weapon check could pause again on any of them;
    // after ResumeToPlay it must not.
    frames(5);
    EXPECT_EQ(e.time().time_scale(), 1.f);
    EXPECT_FALSE(active("Canvas/BulletsZero"));
}

TEST_F(MatchFixture, AdvertButtonsOnlineAndOffline) {
    load();
    frames(1);
    gm->LevelSkip();
    EXPECT_EQ(count_ads("rewarded video shown"), 1);
    EXPECT_FALSE(active("Canvas/AdsNo"));
    engine::ad_service(e).close_video();

    e.device().set_internet_reachable(false);
    gm->LevelSkip();
    EXPECT_TRUE(active("Canvas/AdsNo"));
    EXPECT_EQ(count_ads("rewarded video requested"), 1) << "offline, no request";
    gm->AdsNotAvai();
    gm->GiveAmmoAfterAdd();
    EXPECT_TRUE(active("Canvas/AdsNo"));
    EXPECT_FALSE(active("Canvas/Bullets"));
    EXPECT_EQ(count_log("InternetNotAvailable"), 1);
    EXPECT_FALSE(e.prefs().has_key(key::PlayerGiveAmmo));
    // The count covers the whole test: one request from the online LevelSkip, none from the
    // offline one, and one more made while still offline.
    EXPECT_EQ(count_ads("rewarded video requested"), 2) << "asked anyway";
    EXPECT_EQ(count_ads("rewarded video not available: offline"), 1);

    e.device().set_internet_reachable(true);
    gm->GiveAmmoAfterAdd();
    EXPECT_EQ(pref(key::PlayerGiveAmmo), 1);
}

TEST_F(MatchFixture, StartUpBringsUpAdvertsAndReleasesThePause) {
    e.prefs().set_int("AdsConsent", 1);
    load();
    // Pause and muted listener are set after loading but before the first frame, so it is start-up
    // that has to release them.
    e.time().set_time_scale(0.f);
    e.system<engine::AudioSystem>()->set_listener_paused(true);
    frames(1);
    EXPECT_EQ(e.time().time_scale(), 1.f);
    EXPECT_FALSE(e.system<engine::AudioSystem>()->listener_paused());
    EXPECT_EQ(count_ads("initialise"), 2);
    EXPECT_TRUE(engine::ad_service(e).banner_visible());
}

TEST_F(MatchFixture, MenuAndReplayButtons) {
    load();
    frames(1);
    gm->btn_pause();
    EXPECT_TRUE(active("Canvas/Pause"));
    gm->btn_MainMenu();
    // The scene is still the match after 24 frames (0.48 s) and the menu after 26 (0.52 s), which
    // pins the wait to about half a second.
    frames(24);
    EXPECT_EQ(e.scenes().current_scene(), "GamePlay 1");
    frames(2);
    EXPECT_EQ(e.scenes().current_scene(), "MainMenu");

    load();
    frames(1);
    gm->btn_Replay();
    EXPECT_EQ(count_log("Re-Playing"), 1);
    frames(1);
    EXPECT_EQ(e.scenes().current_scene(), "LoadingScene");
}

} // namespace match_test
