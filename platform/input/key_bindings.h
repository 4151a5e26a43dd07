#pragma once
// Key and gamepad bindings: which key or pad button the player uses for each
// rebindable action.
//
// The game reads each action through its default key (jump is Space, fire
// is mouse 0, the walk keys are W A S D), so a binding is a translation of
// what the devices press into those keys: with jump on J, pressing J reports
// Space held, and pressing Space reports nothing (its action moved). Keys
// that no action uses pass through unchanged. Gamepad buttons translate the
// same way; the left stick and the d-pad always stand for W A S D and the
// arrows, and Start for Escape.
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/input/key_code.h"

namespace engine {

// Gamepad buttons by their place on a standard pad (bottom face button A,
// right B, left X, top Y). The stick directions are buttons too, so the
// stick's walk keys merge like any other.
enum class PadButton : int {
    A, B, X, Y, Back, Start, LeftStick, RightStick, LeftShoulder, RightShoulder,
    DpadUp, DpadDown, DpadLeft, DpadRight, LeftTrigger, RightTrigger,
    LeftStickUp, LeftStickDown, LeftStickLeft, LeftStickRight,
};
inline constexpr int pad_button_count = 20;

// "a", "left trigger", "back"; case-insensitive.
std::optional<PadButton> pad_button_from_name(std::string_view name);
std::string_view pad_button_name(PadButton b);
// Whether the player may put an action on it (not Start, the d-pad or the
// stick directions).
bool pad_button_bindable(PadButton b);

enum class Action : int {
    MoveForward, MoveBack, MoveLeft, MoveRight, Jump, Run, Crouch, Fire, Aim, Reload, Use, Grenade, Switch,
    PickUpWeapon, DropWeapon,
};
inline constexpr int action_count = 15;

struct ActionInfo {
    std::string_view id;    // "Jump": the store keys are "KeyBind" and "PadBind" + id
    std::string_view label; // shown to the player
    KeyCode key;            // default key, and the key the game reads
    std::optional<PadButton> pad; // default pad button; none: not on a button (the stick moves)
};
const ActionInfo& action_info(Action a);

// Shown to the player: "SPACE", "LEFT MOUSE", "J"; "A", "LEFT TRIGGER".
std::string key_label(KeyCode k);
std::string pad_label(PadButton b);

// Why a key cannot take an action, or empty when it can. Escape cancels a
// rebinding and the digits choose weapons and the game speed.
std::string_view key_refusal(KeyCode k);

// The outcome of a rebinding, with a line for the player.
struct BindResult {
    bool bound = false;
    std::optional<Action> swapped_with; // the action that took the old key or button
    std::string message;
};

class KeyBindings {
public:
    KeyBindings(); // the defaults

    KeyCode key(Action a) const { return keys_[index(a)]; }
    std::optional<PadButton> pad(Action a) const { return pads_[index(a)]; }
    bool operator==(const KeyBindings&) const = default;

    // Puts the action on `k`. An action already there takes this action's
    // old key in exchange; a reserved key is refused.
    BindResult bind_key(Action a, KeyCode k);
    // The same for pad buttons; only actions with a default button have one.
    BindResult bind_pad(Action a, PadButton b);

    // Sets without checks (loading); valid() tells whether the result can be used.
    void set_key(Action a, KeyCode k) { keys_[index(a)] = k; }
    void set_pad(Action a, PadButton b) { pads_[index(a)] = b; }
    // Every key bindable and used once, and the same for pad buttons; on
    // false, `clash` names the first problem.
    bool valid(std::string* clash = nullptr) const;

    // What a key pressed on a device stands for (KeyCode::None: nothing).
    KeyCode translate(KeyCode physical) const;
    // The key a pad button stands for (KeyCode::None: nothing).
    KeyCode translate(PadButton b) const;

private:
    static std::size_t index(Action a) { return static_cast<std::size_t>(a); }
    std::array<KeyCode, action_count> keys_{};
    std::array<std::optional<PadButton>, action_count> pads_{};
};

} // namespace engine
