/*
 * Carries the player's settings between the preference store and the running engine. Loading goes
 * from the store through read_player_settings to apply; each setter changes a copy of values_,
 * writes the store and passes the copy to apply, which replaces the live values and hands look
 * factors and bindings to Input. apply compares the new set with values_ to move the revision, so
 * a change has to be made on a copy, not on values_ itself.
 */
#include "platform/input/player_settings.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/core/runtime.h"
#include "platform/input/input.h"
#include "platform/prefs/preference_store.h"

namespace engine {

namespace {

// Indexed by casting FloatSetting, so the rows must stay in the order of that enum. The numbers
// are default, minimum, maximum and step.
constexpr FloatSettingInfo float_settings[float_setting_count] = {
    {"LookSensTouch", 1.f, 0.1f, 5.f, 0.1f},
    {"LookSensMouse", 1.f, 0.1f, 5.f, 0.1f},
    {"LookSensGamepad", 1.f, 0.1f, 5.f, 0.1f},
    {"FieldOfView", 65.f, 50.f, 100.f, 5.f},
    {"ControlOpacity", 1.f, 0.2f, 1.f, 0.1f},
    {"ControlSize", 1.f, 0.5f, 1.5f, 0.1f},
};

std::string_view type_name(PreferenceStore::ValueType t) {
    switch (t) {
    case PreferenceStore::ValueType::integer: return "a whole number";
    case PreferenceStore::ValueType::number: return "a decimal number";
    case PreferenceStore::ValueType::text: return "text";
    default: return "nothing";
    }
}

// The stored value, for a log line.
std::string shown(const PreferenceStore& store, std::string_view key) {
    // Text is quoted so that a stored "1" can be told from the number 1 in the log.
    switch (store.type_of(key)) {
    case PreferenceStore::ValueType::integer: return std::to_string(store.get_int(key));
    case PreferenceStore::ValueType::number: return fmt::format("{}", store.get_float(key));
    case PreferenceStore::ValueType::text: return fmt::format("\"{}\"", store.get_string(key));
    default: return "nothing";
    }
}

// A stored binding name, or why it cannot be used.
template <class T, class Parse>
std::optional<T> read_binding(const PreferenceStore& store, const std::string& key, Parse parse,
                              std::string_view what, std::vector<std::string>& problems) {
    const auto type = store.type_of(key);
    // An absent binding is normal and adds no problem line; the caller keeps the default it
    // already has.
    if (type == PreferenceStore::ValueType::none) return std::nullopt;
    if (type != PreferenceStore::ValueType::text) {
        problems.push_back(fmt::format("settings: \"{}\" holds {}, not a {} name; using the default", key,
                                       type_name(type), what));
        return std::nullopt;
    }
    if (auto v = parse(store.get_string_view(key))) return v;
    problems.push_back(fmt::format("settings: \"{}\" holds {}, not a {} that can be bound; using the default", key,
                                   shown(store, key), what));
    return std::nullopt;
}

} // namespace

const FloatSettingInfo& float_setting_info(FloatSetting s) { return float_settings[static_cast<std::size_t>(s)]; }

std::string key_binding_key(Action a) { return fmt::format("KeyBind{}", action_info(a).id); }
std::string pad_binding_key(Action a) { return fmt::format("PadBind{}", action_info(a).id); }

PlayerSettingsValues::PlayerSettingsValues() {
    for (std::size_t i = 0; i < float_setting_count; ++i) floats[i] = float_settings[i].def;
}

PlayerSettingsValues read_player_settings(const PreferenceStore& store, std::vector<std::string>& problems) {
    PlayerSettingsValues v;
    for (std::size_t i = 0; i < float_setting_count; ++i) {
        const FloatSettingInfo& s = float_settings[i];
        const auto type = store.type_of(s.key);
        // Absent is not a problem: the default is already in place, and chosen stays false so that
        // a camera can keep its own field of view.
        if (type == PreferenceStore::ValueType::none) continue;
        // A whole number is refused as well: 70 stored as an integer gives the default 65, not 70.
        if (type != PreferenceStore::ValueType::number) {
            problems.push_back(fmt::format("settings: \"{}\" holds {}, not a decimal number; using {}", s.key,
                                           type_name(type), s.def));
            continue;
        }
        const float f = store.get_float(s.key);
        if (!(f >= s.min && f <= s.max)) { // NaN fails too
            problems.push_back(fmt::format("settings: \"{}\" holds {}, outside {} to {}; using {}", s.key, f, s.min,
                                           s.max, s.def));
            continue;
        }
        v.floats[i] = f;
        v.chosen[i] = true;
    }

    if (const auto type = store.type_of(invert_y_key); type != PreferenceStore::ValueType::none) {
        const int flag = store.get_int(invert_y_key, -1);
        // Both type and value must fit, so a 1 stored as a decimal number is reported too.
        if (type != PreferenceStore::ValueType::integer || (flag != 0 && flag != 1))
            problems.push_back(fmt::format("settings: \"{}\" holds {}, not 0 or 1; using 0", invert_y_key,
                                           shown(store, invert_y_key)));
        else
            v.invert_y = flag == 1;
    }

    // Stored names are laid over the defaults, so a single stored binding can clash with the
    // default of an action that has none stored: Jump stored as "w" meets MoveForward, still on W.
    KeyBindings b;
    for (int i = 0; i < action_count; ++i) {
        const auto a = static_cast<Action>(i);
        const auto key = read_binding<KeyCode>(
            store, key_binding_key(a),
            [](std::string_view name) -> std::optional<KeyCode> {
                auto k = key_code_from_name(name);
                // A reserved key is turned into "no value" here, so read_binding reports it in the
                // same way as an unknown name.
                if (k && !key_refusal(*k).empty()) return std::nullopt;
                return k;
            },
            "key", problems);
        if (key) b.set_key(a, *key);
        // set_pad does not check, so an action without a default button is skipped here, or the
        // store could give it one.
        if (!action_info(a).pad) continue;
        const auto pad = read_binding<PadButton>(
            store, pad_binding_key(a),
            [](std::string_view name) -> std::optional<PadButton> {
                auto p = pad_button_from_name(name);
                if (p && !pad_button_bindable(*p)) return std::nullopt;
                return p;
            },
            "gamepad button", problems);
        if (pad) b.set_pad(a, *pad);
    }
    std::string clash;
    // Checked only after all actions are read, since a swapped pair looks like a clash until both
    // halves are in.
    if (!b.valid(&clash)) {
        problems.push_back(fmt::format("settings: the stored bindings clash ({}); using the default keys and buttons",
                                       clash));
        b = KeyBindings{};
    }
    v.bindings = b;
    return v;
}

PlayerSettings::PlayerSettings(Runtime& runtime) : runtime_(runtime) { reload(); }

void PlayerSettings::reload() {
    std::vector<std::string> problems;
    PlayerSettingsValues v = read_player_settings(runtime_.prefs(), problems);
    // insert reports true only for a line not seen before, so reloading at each scene does not
    // repeat it. The line includes details of the problem, so a different bad number under the
    // same key is logged again.
    for (std::string& p : problems)
        if (reported_.insert(p).second) runtime_.log().warning(p);
    apply(v);
}

void PlayerSettings::apply(const PlayerSettingsValues& v) {
    // Must come before the assignment, which would make both sides equal. The chosen flags count
    // in the comparison: setting the field of view to its default 65 for the first time still
    // moves the revision.
    if (!(v == values_)) ++revision_;
    values_ = v;
    Input& in = runtime_.input();
    LookSettings look;
    look.touch = v.get(FloatSetting::LookTouch);
    look.mouse = v.get(FloatSetting::LookMouse);
    look.pad = v.get(FloatSetting::LookGamepad);
    look.invert_y = v.invert_y;
    in.set_look(look);
    in.set_bindings(v.bindings);
}

// Asking for a field of view of 73 gives 50 + round(23 / 5) * 5 = 75; asking for 200 snaps to 200
// and is then cut to 100.
void PlayerSettings::set(FloatSetting s, float value) {
    const FloatSettingInfo& info = float_setting_info(s);
    // Whole steps from the bottom of the range, so repeated steps never drift.
    float snapped = info.min + std::round((value - info.min) / info.step) * info.step;
    // The clamp also catches float rounding at the ends, as a stored value just past the limit
    // would be refused at the next load.
    snapped = std::fmin(std::fmax(snapped, info.min), info.max);
    if (!std::isfinite(snapped)) snapped = info.def;
    PlayerSettingsValues v = values_;
    v.floats[static_cast<std::size_t>(s)] = snapped;
    v.chosen[static_cast<std::size_t>(s)] = true;
    runtime_.prefs().set_float(info.key, snapped);
    apply(v);
}

void PlayerSettings::set_invert_y(bool on) {
    PlayerSettingsValues v = values_;
    v.invert_y = on;
    runtime_.prefs().set_int(invert_y_key, on ? 1 : 0);
    apply(v);
}

BindResult PlayerSettings::bind_key(Action a, KeyCode k) {
    PlayerSettingsValues v = values_;
    BindResult r = v.bindings.bind_key(a, k);
    // A refused binding leaves both the store and the live values untouched.
    if (!r.bound) return r;
    runtime_.prefs().set_string(key_binding_key(a), key_code_name(k));
    // Both halves of a swap must be stored. With Jump on Space and MoveForward on W, moving Jump
    // to W stores W for Jump and Space for MoveForward; without the second write the next load
    // could find a clash and drop every binding.
    if (r.swapped_with)
        runtime_.prefs().set_string(key_binding_key(*r.swapped_with), key_code_name(v.bindings.key(*r.swapped_with)));
    apply(v);
    return r;
}

BindResult PlayerSettings::bind_pad(Action a, PadButton b) {
    PlayerSettingsValues v = values_;
    BindResult r = v.bindings.bind_pad(a, b);
    if (!r.bound) return r;
    runtime_.prefs().set_string(pad_binding_key(a), pad_button_name(b));
    if (r.swapped_with) {
        if (auto other = v.bindings.pad(*r.swapped_with))
            runtime_.prefs().set_string(pad_binding_key(*r.swapped_with), pad_button_name(*other));
    }
    apply(v);
    return r;
}

void PlayerSettings::default_bindings() {
    for (int i = 0; i < action_count; ++i) {
        // Deleting is enough, since absent keys read as defaults.
        runtime_.prefs().delete_key(key_binding_key(static_cast<Action>(i)));
        runtime_.prefs().delete_key(pad_binding_key(static_cast<Action>(i)));
    }
    PlayerSettingsValues v = values_;
    v.bindings = KeyBindings{};
    apply(v);
}

PlayerSettings& player_settings(Runtime& runtime) {
    // Every engine makes one of each registered system.
    return *runtime.system<PlayerSettings>();
}

// Before the touch controls and the UI: bindings are in place for the first frame.
ENGINE_SYSTEM(PlayerSettings, 4);

} // namespace engine
