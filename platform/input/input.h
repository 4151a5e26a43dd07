#pragma once
// Input state for one frame: keys held, pressed and released this frame,
// the named buttons and axes, the pointer, cursor lock and visibility.
// Sources (the window, a scenario) feed it between frames; begin_frame()
// latches what the frame sees. "Pressed this frame" holds for every
// physics step and frame hook of that frame.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/key_bindings.h"
#include "platform/input/key_code.h"

namespace engine {

enum class InputButton { Fire1, Fire2, Fire3, Jump };
enum class InputAxis { MouseX, MouseY, Horizontal, Vertical };

// One finger on the screen as the frame sees it.
struct Touch {
    std::int64_t id = 0;
    vec2 position{0.f}; // screen pixels from the bottom left
    vec2 delta{0.f};    // motion since the last frame
    bool began = false; // went down since the last frame
    bool ended = false; // lifted since the last frame (last time it is listed)
};

// How strongly each device turns the view, as factors on its "Mouse X" /
// "Mouse Y" motion (1: as the device reports it), and whether up and down
// are swapped for all of them.
struct LookSettings {
    float mouse = 1.f;
    float touch = 1.f;
    float pad = 1.f;
    bool invert_y = false;
    bool operator==(const LookSettings&) const = default;
};

std::optional<InputButton> input_button_from_name(std::string_view name); // "Fire1"
std::optional<InputAxis> input_axis_from_name(std::string_view name);     // "Mouse X"

class Input {
public:
    Input();

    // ---- reading --------------------------------------------------------------
    bool key(KeyCode k) const { return held_[index(k)]; }
    bool key_down(KeyCode k) const { return down_[index(k)]; }
    bool key_up(KeyCode k) const { return up_[index(k)]; }
    // Went down this frame on the device itself, before the bindings and
    // unseen by a rebinding capture: menus read the arrow keys, Return and
    // Escape this way, whatever the player bound them to.
    bool raw_key_down(KeyCode k) const { return raw_down_[index(k)]; }
    bool pad_down(PadButton b) const {
        const int i = static_cast<int>(b);
        return i >= 0 && i < pad_button_count && pad_down_[static_cast<std::size_t>(i)];
    }

    // Fire1: left mouse or left control; Fire2: right mouse or left alt;
    // Fire3: middle mouse or left shift; Jump: space.
    bool button(InputButton b) const;
    bool button_down(InputButton b) const;
    bool button_up(InputButton b) const;
    // Mouse X / Y: look motion this frame (held values plus deltas), each
    // device's part times its LookSettings factor, Y negated when inverted;
    // Horizontal / Vertical: -1, 0 or 1 from A/D and S/W or the arrows.
    float axis(InputAxis a) const;

    // Pointer (mouse or first touch), screen pixels from the bottom left.
    vec2 pointer_position() const { return pointer_; }
    bool pointer_held() const { return pointer_held_; }
    bool pointer_down() const { return pointer_down_; }
    bool pointer_up() const { return pointer_up_; }

    // Fingers down this frame (and those lifted since the last one), in the
    // order they went down.
    const std::vector<Touch>& touches() const { return touches_; }

    bool cursor_locked() const { return cursor_locked_; }
    void set_cursor_locked(bool on) { cursor_locked_ = on; }
    bool cursor_visible() const { return cursor_visible_; }
    void set_cursor_visible(bool on) { cursor_visible_ = on; }

    // ---- settings --------------------------------------------------------------
    const LookSettings& look() const { return look_; }
    void set_look(const LookSettings& s) { look_ = s; }
    // Keys and pad buttons fed below go through these (see key_bindings.h):
    // key() and the rest report the keys the game reads. A key held while
    // the bindings change moves to its new meaning at once.
    const KeyBindings& bindings() const { return bindings_; }
    void set_bindings(const KeyBindings& b);

    // Capture, for a rebinding screen: while on, keys and pad buttons that
    // go down reach only captured_key() / captured_pad() (in the next frame,
    // in the order pressed), and each stays unseen by the game until it is
    // released. Turning it off forgets what was not read.
    void set_capture(bool on);
    bool capturing() const { return capture_; }
    const std::vector<KeyCode>& captured_keys() const { return captured_keys_; }
    const std::vector<PadButton>& captured_pads() const { return captured_pads_; }

    // ---- feeding (between frames) -------------------------------------------
    // A key on the keyboard or mouse, before its binding. A press and release
    // both between two frames still count: the key is down in the next frame
    // and up in the one after, as with tap_key.
    void set_key(KeyCode k, bool held);
    // Down in the next frame, up in the one after.
    void tap_key(KeyCode k);
    // A gamepad button (or stick direction), before its binding; merged with
    // the keyboard (either holding a key holds it).
    void set_pad_button(PadButton b, bool held);
    // Right-stick look motion added to the next frame's mouse axes.
    void add_pad_look(vec2 d) { pending_pad_delta_ += d; }
    // Holds a named button through its first key.
    void set_button(InputButton b, bool held);
    // A mouse axis value that stays until changed.
    void set_axis(InputAxis a, float value);
    // Mouse motion added to the next frame's mouse axes only.
    void add_mouse_delta(float dx, float dy) { pending_delta_ += vec2{dx, dy}; }
    void set_pointer(vec2 position) { next_pointer_ = position; }
    // As with keys, a click quicker than a frame is held for one frame.
    void set_pointer_held(bool held);
    // A finger at `position`; `down` false lifts it.
    void set_touch(std::int64_t id, vec2 position, bool down);

    // ---- on-screen controls (during the frame, right after latching) ---------
    // A control holding a key: seen at once, with its press and release
    // edges, merged with the keyboard (either holding it holds it).
    void set_key_from_control(KeyCode k, bool held);
    // Touch look motion added to this frame's mouse axes.
    void add_control_delta(vec2 d) { frame_delta_ += d * look_.touch; }

    void begin_frame();
    // A press that something else took (the UI, when a click lands on a
    // panel): from now until `raw` is released the game does not see it, in
    // this frame too (a click quicker than a frame as well).
    void swallow_until_released(KeyCode raw);
    // The same for a pad button (menus take A and B; the game would read
    // them as Jump and Use).
    void swallow_pad_until_released(PadButton b);
    // Moves the pointer within the current frame, without press or release
    // edges: synthetic gestures (scenario drags) that handlers read back
    // through pointer_position() at once. The next frame latches as usual.
    void set_pointer_now(vec2 position, bool held);
    void release_all();

private:
    static std::size_t index(KeyCode k) {
        const int i = static_cast<int>(k);
        return i >= 0 && i < key_code_count ? static_cast<std::size_t>(i) : 0;
    }
    // The frame-to-frame state the game reads (keys after their bindings).
    void set_logical(KeyCode k, bool held);
    // Holds `k` when any device key or pad button standing for it is held.
    void refresh(KeyCode k);
    void rebuild_maps();
    // Undoes this frame's press edge of `logical` once its device key is swallowed.
    void take_back_press(KeyCode logical);

    std::array<bool, key_code_count> held_{}, down_{}, up_{}, next_held_{}, tapped_{};
    // What the devices hold this frame, what controls hold, and the merged
    // state of the frame before (for the edges).
    std::array<bool, key_code_count> device_held_{}, control_held_{}, previous_held_{};
    struct PendingTouch {
        std::int64_t id;
        vec2 position;
        bool lifted;
    };
    // Devices before their bindings: what is held, what a capture swallowed
    // (unseen until released), and what each stands for.
    std::array<bool, key_code_count> raw_held_{}, raw_swallowed_{};
    std::array<bool, pad_button_count> pad_held_{}, pad_swallowed_{};
    // Device presses since the last latch, and the latched ones (raw_key_down, pad_down).
    std::array<bool, key_code_count> raw_next_down_{}, raw_down_{};
    std::array<bool, pad_button_count> pad_next_down_{}, pad_down_{};
    std::array<KeyCode, key_code_count> key_map_{};
    std::array<KeyCode, pad_button_count> pad_map_{};
    KeyBindings bindings_;
    LookSettings look_;
    bool capture_ = false;
    std::vector<KeyCode> capture_keys_, captured_keys_;
    std::vector<PadButton> capture_pads_, captured_pads_;
    std::vector<PendingTouch> pending_touches_;
    std::vector<Touch> touches_, touch_scratch_;
    vec2 held_axes_{0.f}, pending_delta_{0.f}, pending_pad_delta_{0.f}, frame_delta_{0.f};
    vec2 pointer_{0.f}, next_pointer_{0.f};
    bool pointer_held_ = false, next_pointer_held_ = false, pointer_down_ = false, pointer_up_ = false;
    bool pointer_tapped_ = false;
    bool cursor_locked_ = false, cursor_visible_ = true;
};

} // namespace engine
