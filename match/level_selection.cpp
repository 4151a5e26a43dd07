#include "match/level_selection.h"

#include <string>

#include <fmt/format.h>

#include "platform/animation/animator.h"
#include "platform/core/engine.h"
#include "platform/core/saturating.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"
#include "state/preferences.h"
#include "state/saved_keys.h"
#include "state/scene_names.h"

namespace {
constexpr int second_mode_first = 9;
constexpr int third_mode_first = 17;
} // namespace

void LevelSelection::on_start() {
    srcBtnClick = game_object().add_component<engine::AudioSource>();
    time().set_time_scale(1.f);
    if (levels.size() < level_count)
        log().error(fmt::format("LevelSelection on '{}': {} level buttons, the modes need {}", game_object().path(),
                                levels.size(), level_count));
    for (std::size_t i = 0; i < levels.size(); ++i) {
        const int level = static_cast<int>(i) + 1;
        if (level <= Preferences::Instance(prefs()).LevelUnlock()) {
            open_level(level);
            continue;
        }
        if (!multipleLocks) {
            lock_level(level, lockSprite);
            continue;
        }
        // Re-applied after every locked button, so a later lock cannot undo
        // an opening made earlier.
        lock_level(level, i < multipleLockSprite.size() ? multipleLockSprite[i] : engine::AssetRef<engine::Sprite>{});
        apply_mode_openings();
    }
    apply_reached_marks();
}

void LevelSelection::open_level(int n) {
    if (n < 1 || n > static_cast<int>(levels.size())) return;
    engine::Button& b = *levels[static_cast<std::size_t>(n - 1)];
    b.interactable = true;
    if (engine::GameObject* lock = b.game_object().find_child("lock")) lock->set_active(false);
}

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

void LevelSelection::open_range(int first, int last) {
    for (int n = first; n <= last; ++n) open_level(n);
}

void LevelSelection::apply_mode_openings() {
    const int v = Preferences::Instance(prefs()).Level();
    const auto switch_set = [this](int level) {
        const auto i = static_cast<std::size_t>(level - 1);
        return i < multipleLockSprite.size() && static_cast<bool>(multipleLockSprite[i]);
    };
    if (switch_set(second_mode_first)) open_level(second_mode_first);
    if (v >= 10 && v <= 16) open_range(second_mode_first, v);
    if (switch_set(third_mode_first)) open_level(third_mode_first);
    if (v >= 18 && v <= 24) open_range(third_mode_first, v);
}

void LevelSelection::apply_reached_marks() {
    for (int n = 10; n <= 16; ++n)
        if (flag_set(prefs().get_int(key::reached_level(n)))) open_range(second_mode_first, n);
    for (int n = 18; n <= 24; ++n)
        if (flag_set(prefs().get_int(key::reached_level(n)))) open_range(third_mode_first, n);
}

void LevelSelection::btnSelectLevel(int levelNum) {
    startmission->set_active(true);
    j = k = engine::saturating_sub(levelNum, 1);
    mylevelselect = levelNum;
    for (auto& panel : MissionsSelection) panel->set_active(false);
    if (levelNum >= 1 && levelNum <= 8) {
        for (auto& info : MissionsSelectionInfo) info->set_active(false);
        MissionsSelectionInfo.at(static_cast<std::size_t>(k))->set_active(true);
    }
    if (j >= 0 && j < static_cast<int>(MissionsSelection.size()))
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
    device().start_activity_indicator();
    Preferences::Instance(prefs()).Level(arena_level);
    start_sequence(LoadLoading1());
}

void LevelSelection::btn_back() { start_sequence(Backtomenu()); }

void LevelSelection::startDialog() { device().start_activity_indicator(); }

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
