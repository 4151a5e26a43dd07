/*
 * Decides which level buttons are open and carries the player's choice to the loading scene.
 * on_start first opens or locks each button by LevelUnlock, then lets the level table's modes and
 * the reached-level marks open more, so openings come after locks. A chosen level travels through
 * the saved Level preference: btnSelectLevel or TDMMode writes it, and a short sequence then loads
 * the scene. Without a level table the mode steps do nothing.
 */
#include "match/level_selection.h"

#include <string>

#include <fmt/format.h>

#include "match/level_table.h"
#include "platform/animation/animator.h"
#include "platform/engine/engine.h"
#include "platform/core/saturating.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"
#include "state/preferences.h"
#include "state/saved_keys.h"
#include "state/scene_names.h"

void LevelSelection::on_start() {
    srcBtnClick = game_object().add_component<engine::AudioSource>();
    // The sequences below wait in game time, so a scale of 0 left by a match would hold them.
    time().set_time_scale(1.f);
    std::string error;
    levels_ = level_table(engine(), error);
    // Without the table only "levelUnlock" opens levels.
    if (!levels_) log().error(fmt::format("LevelSelection on '{}': {}", game_object().path(), error));
    // Too few buttons is just logged; the loop below works with those there are.
    if (levels_ && static_cast<int>(levels.size()) < levels_->last_mode_level())
        log().error(fmt::format("LevelSelection on '{}': {} level buttons, the modes need {}", game_object().path(),
                                levels.size(), levels_->last_mode_level()));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        if (levels[i] == nullptr) continue; // a number with no button: the arena
        const int level = static_cast<int>(i) + 1;
        if (level <= Preferences::Instance(prefs()).LevelUnlock()) {
            open_level(level);
            continue;
        }
        // With a single lock picture the modes' own openings are not applied; the reached marks
        // after the loop still are.
        if (!multipleLocks) {
            lock_level(level, lockSprite);
            continue;
        }
        // Re-applied after every locked button, so a later lock cannot undo
        // an opening made earlier.
        lock_level(level, i < multipleLockSprite.size() ? multipleLockSprite[i] : engine::AssetRef<engine::Sprite>{});
        apply_mode_openings();
    }
    // Runs after the loop, so no lock can close what a mark opens.
    apply_reached_marks();
}

// A number outside the list or a slot without a button is ignored, so callers can pass level
// numbers from the table unchecked.
void LevelSelection::open_level(int n) {
    if (n < 1 || n > static_cast<int>(levels.size()) || levels[static_cast<std::size_t>(n - 1)] == nullptr) return;
    engine::Button& b = *levels[static_cast<std::size_t>(n - 1)];
    b.interactable = true;
    if (engine::GameObject* lock = b.game_object().find_child("lock")) lock->set_active(false);
}

// Unlike open_level this does not check n; on_start calls it just for slots that have a button.
// The button is disabled before the picture is looked for, so it stays locked even when the "lock"
// child is missing.
void LevelSelection::lock_level(int n, const engine::AssetRef<engine::Sprite>& picture) {
    engine::Button& b = *levels[static_cast<std::size_t>(n - 1)];
    b.interactable = false;
    engine::GameObject* lock = b.game_object().find_child("lock");
    engine::Image* image = lock ? lock->get_component<engine::Image>() : nullptr;
    if (!image) {
        log().error(fmt::format("LevelSelection: level button '{}' has no \"lock\" child with an Image",
                                b.game_object().path()));
        return;
    }
    image->set_sprite(picture);
}

// For a mode with levels 9 to 16 and last 11, this opens 9, 10 and 11.
void LevelSelection::open_mode_up_to(const LevelMode& mode, int last) {
    for (int n : mode.levels)
        if (n <= last) open_level(n);
}

// For each mode with openings of its own (the second and third, levels 9 to
// 16 and 17 to 24): its first level when that level's lock picture is set,
// and, when the chosen level is one of its later levels, the mode up to it.
void LevelSelection::apply_mode_openings() {
    if (!levels_) return;
    const int v = Preferences::Instance(prefs()).Level();
    // Level 9 reads slot 8; a slot past the end of the list counts as unset.
    const auto switch_set = [this](int level) {
        const auto i = static_cast<std::size_t>(level - 1);
        return i < multipleLockSprite.size() && static_cast<bool>(multipleLockSprite[i]);
    };
    for (const LevelMode& mode : levels_->modes) {
        if (!mode.openings) continue;
        const int first = mode.levels.front();
        if (switch_set(first)) open_level(first);
        // With levels 9 to 16, a chosen 12 opens 9 to 12, while a chosen 9 opens nothing here
        // because the first level depends on its picture. The modes are compared by address, so
        // the loop must go by reference, not by copy.
        if (v != first && levels_->mode_of(v) == &mode) open_mode_up_to(mode, v);
    }
}

// A reached-level mark opens its mode from the first level up to it; the
// first level of a mode has no mark to read (its switch picture opens it).
void LevelSelection::apply_reached_marks() {
    if (!levels_) return;
    // Goes through the modes whether or not they have openings of their own. A mark on 12 in a
    // mode starting at 9 opens 9 to 12.
    for (const LevelMode& mode : levels_->modes)
        for (int n : mode.levels)
            if (n != mode.levels.front() && levels_->has_mark(n) && flag_set(prefs().get_int(key::reached_level(n))))
                open_mode_up_to(mode, n);
}

void LevelSelection::btnSelectLevel(int levelNum) {
    startmission->set_active(true);
    // Panel lists count from 0, so level 1 gives index 0. The subtraction saturates, so the lowest
    // int cannot overflow.
    j = k = engine::saturating_sub(levelNum, 1);
    mylevelselect = levelNum;
    for (auto& panel : MissionsSelection)
        if (panel != nullptr) panel->set_active(false);
    if (const LevelMode* mode = levels_ ? levels_->mode_of(levelNum) : nullptr; mode && mode->info_panels) {
        for (auto& info : MissionsSelectionInfo)
            if (info != nullptr) info->set_active(false);
        // Throws before the level is saved, so a missing information panel leaves the earlier
        // choice in place. A missing mission panel further down is logged and the level is saved
        // all the same.
        if (k >= static_cast<int>(MissionsSelectionInfo.size()) || MissionsSelectionInfo[std::size_t(k)] == nullptr)
            throw engine::MissingReference(fmt::format("no information panel for level {}", levelNum));
        MissionsSelectionInfo[static_cast<std::size_t>(k)]->set_active(true);
    }
    if (j >= 0 && j < static_cast<int>(MissionsSelection.size()) && MissionsSelection[std::size_t(j)] != nullptr)
        MissionsSelection[static_cast<std::size_t>(j)]->set_active(true);
    else
        log().error(fmt::format("LevelSelection on '{}': no mission panel for level {}", game_object().path(),
                                levelNum));
    Preferences::Instance(prefs()).Level(levelNum);
}

void LevelSelection::playbutton() {
    if (engine::Animator* a = startmission->get_component<engine::Animator>()) a->set_enabled(false);
    start_sequence(LoadLoading());
}

void LevelSelection::TDMMode() {
    // Checked first, so without a table neither the indicator nor the saved level is touched.
    if (!levels_) throw engine::MissingReference("no level table: the arena's number is unknown");
    device().start_activity_indicator();
    // Saved before the sequence starts, since LevelManager reads the level from the preferences
    // when the gameplay scene starts.
    Preferences::Instance(prefs()).Level(levels_->arena);
    start_sequence(LoadLoading1());
}

void LevelSelection::btn_back() { start_sequence(Backtomenu()); }

void LevelSelection::startDialog() { device().start_activity_indicator(); }

// Leaves three seconds between the play button and the loading scene; the arena's LoadLoading1
// takes two.
engine::Sequence LevelSelection::LoadLoading() {
    co_await engine::wait_seconds(3.f);
    scenes().load_scene(std::string(scene::LoadingScene));
}

engine::Sequence LevelSelection::LoadLoading1() {
    co_await engine::wait_seconds(2.f);
    scenes().load_scene(std::string(scene::LoadingScene));
}

engine::Sequence LevelSelection::Backtomenu() {
    co_await engine::wait_seconds(1.f);
    scenes().load_scene(std::string(scene::MainMenu));
}

ENGINE_COMPONENT(LevelSelection, "LevelSelection") {
    t.field("BtnClickClip", &LevelSelection::BtnClickClip);
    t.field("srcBtnClick", &LevelSelection::srcBtnClick);
    t.field("levels", &LevelSelection::levels);
    t.field("lockSprite", &LevelSelection::lockSprite);
    t.field("multipleLocks", &LevelSelection::multipleLocks);
    t.field("multipleLockSprite", &LevelSelection::multipleLockSprite);
    t.field("startmission", &LevelSelection::startmission);
    t.field("MissionsSelection", &LevelSelection::MissionsSelection);
    t.field("MissionsSelectionInfo", &LevelSelection::MissionsSelectionInfo);
    t.field("j", &LevelSelection::j);
    t.field("k", &LevelSelection::k);
    t.field("mylevelselect", &LevelSelection::mylevelselect);
    t.operation("btnSelectLevel", &LevelSelection::btnSelectLevel);
    t.operation("playbutton", &LevelSelection::playbutton);
    t.operation("TDMMode", &LevelSelection::TDMMode);
    t.operation("btn_back", &LevelSelection::btn_back);
    t.operation("startDialog", &LevelSelection::startDialog);
}
