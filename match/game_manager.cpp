/*
 * Runs a match from start to end panel. Each frame handles Escape, stops time when the current
 * weapon is empty and copies saved weapons and grenades onto the framework's weapon objects.
 * LevelComplete and GameOver each set a flag and check the other's, so one end sequence runs. The
 * buttons work through three shared things: the time scale, the active state of the panels, which
 * also serves as the record of what the player is looking at, and the saved preferences, which
 * carry the chosen level into the next scene.
 */
#include "match/game_manager.h"

#include <string>

#include "match/level_manager.h"
#include "match/level_table.h"
#include "packages/ads/ad_service.h"
#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "packages/fps/fps_framework.h"
#include "packages/fps/fps_weapon.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/text.h"
#include "state/preferences.h"
#include "state/saved_keys.h"
#include "state/scene_names.h"

using engine::GameObject;
using engine::Ref;

engine::Ref<GameManager> GameManager::instance;

namespace {

// The framework weapon on a weapon object; a missing one stops the caller's
// work for the frame, as any missing scene reference does.
fps::FpsWeapon& weapon_on(const Ref<GameObject>& object) {
    fps::FpsWeapon* w = object->get_component<fps::FpsWeapon>();
    if (!w) throw engine::MissingReference("'" + object->path() + "' carries no FpsWeapon");
    return *w;
}

// Does nothing in an engine that has no audio system.
void set_audio_paused(engine::Engine& e, bool paused) {
    if (auto* audio = e.system<engine::AudioSystem>()) audio->set_listener_paused(paused);
}

} // namespace

void GameManager::on_created() { instance = *this; }

void GameManager::on_start() {
    engine::AdService& ads = engine::ad_service(engine());
    ads.initialize();
    ads.show_banner_top();
    if (ads.has_consent()) ads.initialize();
    // btn_Replay and btn_Next load a scene without touching the time scale or the audio pause, so
    // a new match has to set both itself.
    time().set_time_scale(1.f);
    set_audio_paused(engine(), false);
    // A reference set in the scene wins; the search is the fallback. level_count() goes through
    // this reference without a check of its own.
    if (levelManager == nullptr) levelManager = engine().find_object_of_type<LevelManager>();
    std::string error;
    levels_ = level_table(engine(), error);
    if (!levels_) log().error("GameManager: " + error);
}

int GameManager::level_count() const { return levelManager->level_count(); }

// ---- every frame ----------------------------------------------------------------------
void GameManager::on_frame() {
    // Handled before the return below, so Escape also works while there is no current weapon.
    if (input().key_down(engine::KeyCode::Escape)) escape_pressed();
    fps::FpsWeapon* current = fps::framework(engine()).current_weapon();
    if (!current) return; // no framework weapon has started: nothing to watch yet
    // Holds on each frame until one of the two ways out is taken: IncreaseAmmo lifts the
    // ammunition above 0, or ResumeToPlay sets bulletspanel. Nothing in this class clears
    // bulletspanel, so after ResumeToPlay an empty weapon no longer stops the game.
    if (current->ammo <= 0 && !bulletspanel) {
        time().set_time_scale(0.f);
        BulletsZeroPanel->set_active(true);
    }
    auto& p = prefs();
    // A saved 1 grants the weapon; other values leave haveWeapon as it is rather than clearing it.
    // The weapon object is looked up after the key matches, so an unset reference matters just for
    // a weapon the player owns.
    if (p.get_int(key::Pistol) == 1) weapon_on(PistolGun).haveWeapon = true;
    if (p.get_int(key::M146) == 1) weapon_on(M416Gun).haveWeapon = true;
    if (p.get_int(key::Mp5) == 1) weapon_on(Mp5Gun).haveWeapon = true;
    if (p.get_int(key::Sniper) == 1) weapon_on(SniperGun).haveWeapon = true;
    if (p.get_int(key::ShotGun) == 1) weapon_on(ShotGun).haveWeapon = true;
    // Must come before the count is read: a saved -2 is stored as 0 first, so the weapon and the
    // text both get 0.
    if (p.get_int(key::grenade) <= 0) p.set_int(key::grenade, 0);
    const int grenades = p.get_int(key::grenade);
    weapon_on(Grenade).ammo = grenades;
    TotalGrenadeLeft->text = std::to_string(grenades);
}

// ---- the two ends of a match ------------------------------------------------------------
void GameManager::LevelComplete() {
    engine::ad_service(engine()).show_interstitial();
    if (isCompleted) return;
    // Set before the sequence starts, so repeated calls during its one-second wait stop at the
    // check above. It is set even when the match is already lost; isOver then keeps the win panel
    // away.
    isCompleted = true;
    log().info("Level Complete Fun");
    if (isOver) return;
    start_sequence(waitlevelComplete());
}

engine::Sequence GameManager::waitlevelComplete() {
    co_await engine::wait_seconds(1.f);
    log().info("Level Complete");
    const int levels = level_count();
    auto& store = prefs();
    {
        Preferences p = Preferences::Instance(store);
        // Unlocks one more level when the newest unlocked level was the one played. With 25
        // levels, finishing 5 while 5 is unlocked gives 6; replaying 3 changes nothing, and
        // finishing 25 stays at 25.
        if (p.Level() == p.LevelUnlock() && p.LevelUnlock() < levels) p.LevelUnlock(p.LevelUnlock() + 1);
    }
    pnGamePlay->set_active(false);
    pnLevelComplete->set_active(true);
    // After the last level there is nothing to go on to: gamecom replaces levelcom and the next
    // button goes.
    if (Preferences::Instance(store).Level() >= levels) {
        levelcom->set_active(false);
        gamecom->set_active(true);
        nextButton->set_active(false);
    }
    time().set_time_scale(0.f);
    co_await engine::wait_seconds(2.f);
    set_audio_paused(engine(), true);
}

void GameManager::GameOver() {
    if (isOver) return;
    // Mirrors LevelComplete: the flag is set first, then an earlier win stops the game-over panel,
    // even if the win's sequence is still in its wait.
    isOver = true;
    log().info("Game Over Fun");
    if (isCompleted) return;
    start_sequence(waitGameOver());
}

// Waits for nothing; the co_return at the end is what makes it a sequence. A saved No_ADS of 1
// skips the video.
engine::Sequence GameManager::waitGameOver() {
    pnGameOver->set_active(true);
    pnGamePlay->set_active(false);
    if (prefs().get_int(key::No_ADS) != 1) request_video();
    time().set_time_scale(0.f);
    co_return;
}

void GameManager::VideoComplete(bool) {}

void GameManager::request_video() {
    engine::ad_service(engine()).show_rewarded_video(*this, [this](bool completed) { VideoComplete(completed); });
}

// ---- buttons -------------------------------------------------------------------------------
void GameManager::btn_pause() {
    // escape_pressed reads these two panels to tell play from pause, so the scale and both panels
    // have to change together, here and in btn_resume.
    time().set_time_scale(0.f);
    pnGamePlay->set_active(false);
    pnPause->set_active(true);
}

// Escape, or Start on a pad: pauses a level in play and resumes a paused
// one. Over Settings or the layout, and on the end panels, it does nothing
// here (those pages have their own ways back).
void GameManager::escape_pressed() {
    if (time().suspended()) return; // an advert has the screen
    if (settingPanel->active_self() || customizationPanel->active_self()) return;
    if (pnPause->active_self()) btn_resume();
    else if (pnGamePlay->active_self() && time().time_scale() > 0.f) btn_pause();
}

void GameManager::btn_resume() {
    time().set_time_scale(1.f);
    pnGamePlay->set_active(true);
    pnPause->set_active(false);
}

// Leaves pnPause as it is; SetingBack looks at it to decide whether time runs again.
void GameManager::SettingOn() {
    settingPanel->set_active(true);
    time().set_time_scale(0.f);
}

void GameManager::SetingBack() {
    engine::ad_service(engine()).show_interstitial();
    settingPanel->set_active(false);
    customizationPanel->set_active(false);
    // Back to the panel Settings was opened from: over the Pause panel the
    // game stays paused, or the player would be hit behind it.
    time().set_time_scale(pnPause != nullptr && pnPause->active_self() ? 0.f : 1.f);
}

// Swaps the two panels and leaves the time scale alone, so the stop made by SettingOn lasts
// through the layout page and back.
void GameManager::CustomizationOn() {
    settingPanel->set_active(false);
    customizationPanel->set_active(true);
}

void GameManager::CustomizationSave() {
    settingPanel->set_active(true);
    customizationPanel->set_active(false);
}

void GameManager::SoundOn() { Music->set_active(true); }
void GameManager::SoundOff() { Music->set_active(false); }

void GameManager::btn_Next() {
    const int levels = level_count();
    auto& store = prefs();
    {
        Preferences p = Preferences::Instance(store);
        // Moves the saved level on, up to the last one: with 25 levels, 24 becomes 25 and 25
        // stays.
        if (p.Level() < levels) p.Level(p.Level() + 1);
    }
    const int n = Preferences::Instance(store).Level();
    if (levels_) {
        // The flag and the mark belong to the level just moved to, hence the fresh read into n. An
        // empty flag name means that there is none to write.
        if (std::string_view flag = levels_->panel_flag(n); !flag.empty()) store.set_int(flag, 1);
        // LevelSelection::apply_reached_marks reads this mark to open the mode's levels up to n.
        if (levels_->has_mark(n)) store.set_int(key::reached_level(n), 1);
    }
    scenes().load_scene(std::string(scene::MainMenu));
    engine::ad_service(engine()).show_interstitial();
}

void GameManager::btn_MainMenu() {
    engine::ad_service(engine()).show_interstitial();
    // Time must run before the sequence starts: its half-second wait counts game time, which
    // stands still while the game is paused.
    time().set_time_scale(1.f);
    start_sequence(lateMenuGo());
}

engine::Sequence GameManager::lateMenuGo() {
    co_await engine::wait_seconds(0.5f);
    scenes().load_scene(std::string(scene::MainMenu));
}

// The saved level is left alone, so LevelManager picks the same one again when it next starts.
void GameManager::btn_Replay() {
    engine::ad_service(engine()).show_interstitial();
    log().info("Re-Playing");
    scenes().load_scene(std::string(scene::LoadingScene));
}

void GameManager::LevelSkip() {
    if (!device().internet_reachable()) {
        AdsNotAvailable->set_active(true);
        return;
    }
    request_video();
}

void GameManager::AdsNotAvai() { AdsNotAvailable->set_active(false); }

void GameManager::GiveAmmoAfterAdd() {
    Bullets->set_active(false);
    if (device().internet_reachable()) {
        prefs().set_int(key::PlayerGiveAmmo, 1);
    } else {
        log().info("InternetNotAvailable");
        AdsNotAvailable->set_active(true);
    }
    request_video();
}

void GameManager::IncreaseAmmo() {
    time().set_time_scale(1.f);
    fps::FpsWeapon* current = fps::framework(engine()).current_weapon();
    if (!current) throw engine::MissingReference("no framework weapon has started");
    // Sets the count to 250 instead of adding to it. Being above 0, it keeps on_frame from
    // stopping time again.
    current->ammo = 250;
    BulletsZeroPanel->set_active(false);
}

void GameManager::ResumeToPlay() {
    time().set_time_scale(1.f);
    // Without this flag the next on_frame would find the weapon still empty and reopen the panel.
    bulletspanel = true;
    BulletsZeroPanel->set_active(false);
}

// The fields stand in the header's order, which is the scene's. The static instance and levels_
// are not registered.
ENGINE_COMPONENT(GameManager, "GameManager") {
    using G = GameManager;
    t.field("pnLevelComplete", &G::pnLevelComplete);
    t.field("pnGamePlay", &G::pnGamePlay);
    t.field("pnGameOver", &G::pnGameOver);
    t.field("pnPause", &G::pnPause);
    t.field("nextButton", &G::nextButton);
    t.field("Bullets", &G::Bullets);
    t.field("levelManager", &G::levelManager);
    t.field("isCompleted", &G::isCompleted);
    t.field("isOver", &G::isOver);
    t.field("levelcom", &G::levelcom);
    t.field("gamecom", &G::gamecom);
    t.field("PistolGun", &G::PistolGun);
    t.field("M416Gun", &G::M416Gun);
    t.field("Mp5Gun", &G::Mp5Gun);
    t.field("ShotGun", &G::ShotGun);
    t.field("SniperGun", &G::SniperGun);
    t.field("Grenade", &G::Grenade);
    t.field("TotalGrenadeLeft", &G::TotalGrenadeLeft);
    t.field("Music", &G::Music);
    t.field("settingPanel", &G::settingPanel);
    t.field("customizationPanel", &G::customizationPanel);
    t.field("AdsNotAvailable", &G::AdsNotAvailable);
    t.field("BulletsZeroPanel", &G::BulletsZeroPanel);
    t.field("bulletspanel", &G::bulletspanel);
    t.operation("LevelComplete", &G::LevelComplete);
    t.operation("GameOver", &G::GameOver);
    t.operation("VideoComplete", &G::VideoComplete);
    t.operation("btn_pause", &G::btn_pause);
    t.operation("btn_resume", &G::btn_resume);
    t.operation("SettingOn", &G::SettingOn);
    t.operation("SetingBack", &G::SetingBack);
    t.operation("CustomizationOn", &G::CustomizationOn);
    t.operation("CustomizationSave", &G::CustomizationSave);
    t.operation("SoundOn", &G::SoundOn);
    t.operation("SoundOff", &G::SoundOff);
    t.operation("btn_Next", &G::btn_Next);
    t.operation("btn_MainMenu", &G::btn_MainMenu);
    t.operation("btn_Replay", &G::btn_Replay);
    t.operation("LevelSkip", &G::LevelSkip);
    t.operation("AdsNotAvai", &G::AdsNotAvai);
    t.operation("GiveAmmoAfterAdd", &G::GiveAmmoAfterAdd);
    t.operation("IncreaseAmmo", &G::IncreaseAmmo);
    t.operation("ResumeToPlay", &G::ResumeToPlay);
}
