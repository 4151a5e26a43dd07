/*
 * Maps physical keys and pad buttons to the keys the game reads, and lets actions be moved between
 * them. The default key in the action table doubles as the action's identity: translate finds
 * which action a physical input is bound to and returns that action's default key. bind_key and
 * bind_pad keep bindings unique by swapping with the current holder, after key_refusal or
 * pad_button_bindable has accepted the input. valid checks a complete set against the same rules.
 */
#include "platform/input/key_bindings.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace engine {

namespace {

// action_info uses the Action value as the row number, so rows must follow the enum's order.
// Changing a key here changes both the default binding and what translate reports to the game. The
// four moves have no pad button, which bind_pad and valid treat as fixed.
constexpr ActionInfo actions[action_count] = {
    {"Forward", "Move forward", KeyCode::W, std::nullopt},
    {"Back", "Move back", KeyCode::S, std::nullopt},
    {"Left", "Move left", KeyCode::A, std::nullopt},
    {"Right", "Move right", KeyCode::D, std::nullopt},
    {"Jump", "Jump", KeyCode::Space, PadButton::A},
    {"Run", "Run", KeyCode::LeftShift, PadButton::LeftStick},
    {"Crouch", "Crouch", KeyCode::C, PadButton::RightStick},
    {"Fire", "Fire", KeyCode::Mouse0, PadButton::RightTrigger},
    {"Aim", "Aim", KeyCode::Mouse1, PadButton::LeftTrigger},
    {"Reload", "Reload", KeyCode::R, PadButton::X},
    {"Use", "Use / pick up", KeyCode::E, PadButton::B},
    {"Grenade", "Grenade", KeyCode::G, PadButton::RightShoulder},
    {"Switch", "Switch weapon / view", KeyCode::Q, PadButton::Y},
    {"PickUp", "Pick up weapon", KeyCode::F, PadButton::LeftShoulder},
    {"Drop", "Drop weapon", KeyCode::T, PadButton::Back},
};

// Indexed by PadButton value, so the order must match the enum. Names stay in lower case because
// pad_button_from_name lowers its input before comparing.
constexpr std::string_view pad_names[pad_button_count] = {
    "a", "b", "x", "y", "back", "start", "left stick", "right stick", "left shoulder", "right shoulder",
    "dpad up", "dpad down", "dpad left", "dpad right", "left trigger", "right trigger",
    "left stick up", "left stick down", "left stick left", "left stick right",
};

std::string upper(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::toupper(c); });
    return out;
}

bool is_digit_key(KeyCode k) { return k >= KeyCode::Alpha0 && k <= KeyCode::Alpha9; }

} // namespace

std::optional<PadButton> pad_button_from_name(std::string_view name) {
    std::string n(name);
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char c) { return std::tolower(c); });
    for (int i = 0; i < pad_button_count; ++i)
        if (pad_names[i] == n) return static_cast<PadButton>(i);
    return std::nullopt;
}

std::string_view pad_button_name(PadButton b) {
    const int i = static_cast<int>(b);
    return i >= 0 && i < pad_button_count ? pad_names[i] : "unknown";
}

// Start and the directions have fixed meanings in translate, so they are refused. The default
// branch also refuses values cast from outside the enum's range.
bool pad_button_bindable(PadButton b) {
    switch (b) {
    case PadButton::Start:
    case PadButton::DpadUp:
    case PadButton::DpadDown:
    case PadButton::DpadLeft:
    case PadButton::DpadRight:
    case PadButton::LeftStickUp:
    case PadButton::LeftStickDown:
    case PadButton::LeftStickLeft:
    case PadButton::LeftStickRight: return false;
    default: return static_cast<int>(b) >= 0 && static_cast<int>(b) < pad_button_count;
    }
}

const ActionInfo& action_info(Action a) { return actions[static_cast<std::size_t>(a)]; }

std::string key_label(KeyCode k) {
    switch (k) {
    case KeyCode::Mouse0: return "LEFT MOUSE";
    case KeyCode::Mouse1: return "RIGHT MOUSE";
    case KeyCode::Mouse2: return "MIDDLE MOUSE";
    default: return upper(key_code_name(k));
    }
}

std::string pad_label(PadButton b) { return upper(pad_button_name(b)); }

// An empty result means the key may be bound; otherwise the text is the reason, ready for
// bind_key's message.
std::string_view key_refusal(KeyCode k) {
    if (k == KeyCode::None || key_code_name(k) == "unknown") return "that key cannot be used";
    if (k == KeyCode::Escape) return "Escape cancels and pauses; it cannot be bound";
    if (is_digit_key(k)) return "the number keys choose weapons and the game speed";
    return {};
}

KeyBindings::KeyBindings() {
    for (std::size_t i = 0; i < action_count; ++i) {
        keys_[i] = actions[i].key;
        pads_[i] = actions[i].pad;
    }
}

// Swaps rather than leaving two actions on one key. With defaults, putting Reload on E moves Use
// to R. A refused key changes nothing and leaves bound false; choosing the key the action already
// has succeeds without a swap.
BindResult KeyBindings::bind_key(Action a, KeyCode k) {
    BindResult r;
    const ActionInfo& info = action_info(a);
    if (std::string_view why = key_refusal(k); !why.empty()) {
        r.message = fmt::format("{} not changed: {}", info.label, why);
        return r;
    }
    r.bound = true;
    // Read before the action's own slot is overwritten, since the displaced action receives it.
    const KeyCode old = key(a);
    for (std::size_t i = 0; i < action_count; ++i)
        if (i != index(a) && keys_[i] == k) {
            keys_[i] = old;
            r.swapped_with = static_cast<Action>(i);
        }
    keys_[index(a)] = k;
    r.message = r.swapped_with
                    ? fmt::format("{} is on {}; {} moved to {}", info.label, key_label(k),
                                  action_info(*r.swapped_with).label, key_label(old))
                    : fmt::format("{} is on {}", info.label, key_label(k));
    return r;
}

BindResult KeyBindings::bind_pad(Action a, PadButton b) {
    BindResult r;
    const ActionInfo& info = action_info(a);
    // Checked by the default table, not the current binding: an action without a default button
    // can never gain one.
    if (!info.pad) {
        r.message = fmt::format("{} is on the left stick", info.label);
        return r;
    }
    if (!pad_button_bindable(b)) {
        r.message = fmt::format("{} not changed: {} is kept for {}", info.label, pad_label(b),
                                b == PadButton::Start ? "pausing" : "moving");
        return r;
    }
    r.bound = true;
    const std::optional<PadButton> old = pad(a);
    for (std::size_t i = 0; i < action_count; ++i)
        if (i != index(a) && pads_[i] == b) {
            pads_[i] = old;
            r.swapped_with = static_cast<Action>(i);
        }
    pads_[index(a)] = b;
    r.message = r.swapped_with && old
                    ? fmt::format("{} is on {}; {} moved to {}", info.label, pad_label(b),
                                  action_info(*r.swapped_with).label, pad_label(*old))
                    : fmt::format("{} is on {}", info.label, pad_label(b));
    return r;
}

// Stops at the first problem and describes it in clash, which may be null. Each action is checked
// on its own before being compared with those ahead of it, so a pair is compared once and the
// earlier action is named first.
bool KeyBindings::valid(std::string* clash) const {
    auto say = [&](std::string text) {
        if (clash) *clash = std::move(text);
        return false;
    };
    for (std::size_t i = 0; i < action_count; ++i) {
        if (!key_refusal(keys_[i]).empty())
            return say(fmt::format("{} is on a key that cannot be bound", actions[i].label));
        // An action must have a pad button exactly when its default has one; a missing button is
        // as invalid as an extra one.
        if (actions[i].pad.has_value() != pads_[i].has_value() || (pads_[i] && !pad_button_bindable(*pads_[i])))
            return say(fmt::format("{} is on a pad button that cannot be bound", actions[i].label));
        for (std::size_t j = 0; j < i; ++j) {
            if (keys_[j] == keys_[i])
                return say(fmt::format("{} and {} are both on {}", actions[j].label, actions[i].label,
                                       key_label(keys_[i])));
            // The first test keeps the move actions, all without a button, from clashing with each
            // other.
            if (pads_[i] && pads_[j] == pads_[i])
                return say(fmt::format("{} and {} are both on {}", actions[j].label, actions[i].label,
                                       pad_label(*pads_[i])));
        }
    }
    return true;
}

// With Reload moved from R to H, H gives R and R gives None, so the old key does not reload as
// well. After a swap both keys match in the first loop and trade meanings. Keys that belong to no
// action pass through unchanged.
KeyCode KeyBindings::translate(KeyCode physical) const {
    if (physical == KeyCode::None) return KeyCode::None;
    for (std::size_t i = 0; i < action_count; ++i)
        if (keys_[i] == physical) return actions[i].key;
    for (const ActionInfo& a : actions)
        if (a.key == physical) return KeyCode::None; // its action moved elsewhere
    return physical;
}

// The stick returns the default movement keys directly, so it keeps moving the player when Forward
// is bound to another keyboard key.
KeyCode KeyBindings::translate(PadButton b) const {
    switch (b) {
    case PadButton::Start: return KeyCode::Escape;
    case PadButton::DpadUp: return KeyCode::UpArrow;
    case PadButton::DpadDown: return KeyCode::DownArrow;
    case PadButton::DpadLeft: return KeyCode::LeftArrow;
    case PadButton::DpadRight: return KeyCode::RightArrow;
    case PadButton::LeftStickUp: return KeyCode::W;
    case PadButton::LeftStickDown: return KeyCode::S;
    case PadButton::LeftStickLeft: return KeyCode::A;
    case PadButton::LeftStickRight: return KeyCode::D;
    default: break;
    }
    // Reached by bindable buttons; one that no action uses gives None, which Input::refresh
    // ignores.
    for (std::size_t i = 0; i < action_count; ++i)
        if (pads_[i] == b) return actions[i].key;
    return KeyCode::None;
}

} // namespace engine
