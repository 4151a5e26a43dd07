#pragma once
// The player's own settings: look sensitivity for touch, mouse and gamepad,
// inverted look, field of view, on-screen control opacity and size, and the
// key and gamepad bindings. Each is kept in the preference store under a key
// of its own:
//
//   "LookSensTouch", "LookSensMouse", "LookSensGamepad"  float, 0.1 to 5, default 1
//   "LookInvertY"      int flag, 0 or 1, default 0
//   "FieldOfView"      float, vertical degrees, 50 to 100 (absent: each camera's own; shown as 65)
//   "ControlOpacity"   float, 0.2 to 1, default 1 (times the scene's own)
//   "ControlSize"      float, 0.5 to 1.5, default 1 (times the scene's size)
//   "KeyBind<Action>"  string, a key name ("space", "j", "mouse 0")
//   "PadBind<Action>"  string, a pad button name ("a", "left trigger")
//
// The PlayerSettings system reads them whenever a scene loads and hands the
// look factors and bindings to the engine's input; the players read the field
// of view and the control components read opacity and size from it. A value
// that is absent takes its default; one of the wrong type or out of range
// takes its default too, with one log line naming the key (logged once per
// run). The setters change the live value and the store together.
#include <array>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/system.h"
#include "platform/input/key_bindings.h"

namespace engine {

class Runtime;
class PreferenceStore;

enum class FloatSetting : int { LookTouch, LookMouse, LookGamepad, FieldOfView, ControlOpacity, ControlSize };
inline constexpr int float_setting_count = 6;

struct FloatSettingInfo {
    std::string_view key;
    float def, min, max, step; // a page changes it by `step`
};
const FloatSettingInfo& float_setting_info(FloatSetting s);

inline constexpr std::string_view invert_y_key = "LookInvertY";
std::string key_binding_key(Action a); // "KeyBindJump"
std::string pad_binding_key(Action a); // "PadBindJump"

struct PlayerSettingsValues {
    std::array<float, float_setting_count> floats{};
    // Which values the player chose (read from the store or set), as
    // opposed to defaults: a field of view left at its default leaves each
    // camera at the scene's own.
    std::array<bool, float_setting_count> chosen{};
    bool invert_y = false;
    KeyBindings bindings;

    PlayerSettingsValues(); // the defaults
    float get(FloatSetting s) const { return floats[static_cast<std::size_t>(s)]; }
    bool operator==(const PlayerSettingsValues&) const = default;
};

// Reads every setting from the store; each bad value takes its default and
// adds one line to `problems`. Bindings that clash (two actions on one key)
// all go back to the defaults, with one line.
PlayerSettingsValues read_player_settings(const PreferenceStore& store, std::vector<std::string>& problems);

class PlayerSettings : public EngineSystem {
public:
    explicit PlayerSettings(Runtime& runtime);

    // Reads the store again (a scene start).
    void scene_loaded() override { reload(); }
    void reload();

    const PlayerSettingsValues& values() const { return values_; }
    float get(FloatSetting s) const { return values_.get(s); }
    bool chosen(FloatSetting s) const { return values_.chosen[static_cast<std::size_t>(s)]; }
    bool invert_y() const { return values_.invert_y; }
    const KeyBindings& bindings() const { return values_.bindings; }
    // Goes up by one whenever any value changes: readers compare it with the
    // one they applied instead of comparing every value each frame.
    unsigned revision() const { return revision_; }

    // Each writes the store and applies at once.
    // `value` is snapped to the setting's steps and kept in its range.
    void set(FloatSetting s, float value);
    void step(FloatSetting s, float steps) { set(s, get(s) + steps * float_setting_info(s).step); }
    void set_invert_y(bool on);
    BindResult bind_key(Action a, KeyCode k);
    BindResult bind_pad(Action a, PadButton b);
    // Every binding back to its default (the binding keys are deleted).
    void default_bindings();

private:
    void apply(const PlayerSettingsValues& v);

    Runtime& runtime_;
    PlayerSettingsValues values_;
    unsigned revision_ = 0;
    std::set<std::string> reported_; // problems already logged this run
};

// The engine's settings (every engine has the system).
PlayerSettings& player_settings(Runtime& runtime);

} // namespace engine
