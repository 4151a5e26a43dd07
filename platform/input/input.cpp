/*
 * Turns device events into a view of keys, axes, pointer and touches that is latched once per
 * frame. Setters write pending state as events arrive, begin_frame() copies it, and the queries
 * read the copy. Device keys and pad buttons go through the bindings to logical keys, and a
 * logical key counts as held while at least one unswallowed source mapped to it is held. Capture
 * and swallowing keep presses away from the logical keys. A few calls, such as
 * set_key_from_control() and set_pointer_now(), change the current frame directly.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string>

namespace engine {

namespace {
struct NamedKey {
    std::string_view name;
    KeyCode key;
};
// Order matters where a key has two names: key_code_name() returns the first match, so Return
// reads back as "return", not "enter".
constexpr NamedKey named_keys[] = {
    {"none", KeyCode::None},           {"backspace", KeyCode::Backspace},
    {"tab", KeyCode::Tab},             {"return", KeyCode::Return},
    {"enter", KeyCode::Return},        {"escape", KeyCode::Escape},
    {"space", KeyCode::Space},         {"delete", KeyCode::Delete},
    {"up", KeyCode::UpArrow},          {"down", KeyCode::DownArrow},
    {"right", KeyCode::RightArrow},    {"left", KeyCode::LeftArrow},
    {"right shift", KeyCode::RightShift}, {"left shift", KeyCode::LeftShift},
    {"right ctrl", KeyCode::RightControl}, {"left ctrl", KeyCode::LeftControl},
    {"right alt", KeyCode::RightAlt},  {"left alt", KeyCode::LeftAlt},
    {"mouse 0", KeyCode::Mouse0},      {"mouse 1", KeyCode::Mouse1},
    {"mouse 2", KeyCode::Mouse2},
};

std::string lower(std::string_view s) {
    std::string out(s);
    // The unsigned char parameter is needed because std::tolower is undefined for negative char
    // values.
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

KeyCode first_key(InputButton b) {
    switch (b) {
    case InputButton::Fire1: return KeyCode::Mouse0;
    case InputButton::Fire2: return KeyCode::Mouse1;
    case InputButton::Fire3: return KeyCode::Mouse2;
    case InputButton::Jump: return KeyCode::Space;
    }
    return KeyCode::None;
}

KeyCode second_key(InputButton b) {
    switch (b) {
    case InputButton::Fire1: return KeyCode::LeftControl;
    case InputButton::Fire2: return KeyCode::LeftAlt;
    case InputButton::Fire3: return KeyCode::LeftShift;
    case InputButton::Jump: return KeyCode::None;
    }
    return KeyCode::None;
}
} // namespace

std::optional<KeyCode> key_code_from_name(std::string_view name) {
    const std::string n = lower(name);
    if (n.size() == 1) {
        const char c = n[0];
        // Letter and digit keys use their character codes as KeyCode values. This test comes
        // before the numeric one, so "5" means the digit key, code 53, and not code 5.
        if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return static_cast<KeyCode>(c);
    }
    for (const auto& k : named_keys)
        if (k.name == n) return k.key;
    int code = 0;
    // Other keys can be given by number, but the whole text must be consumed: "97" is accepted,
    // "97x" is not.
    auto [p, ec] = std::from_chars(n.data(), n.data() + n.size(), code);
    if (ec == std::errc() && p == n.data() + n.size() && code >= 0 && code < key_code_count)
        return static_cast<KeyCode>(code);
    return std::nullopt;
}

std::string_view key_code_name(KeyCode key) {
    // The result is a view, so the one-character strings live in static storage, each made when
    // first asked for.
    static std::array<std::string, key_code_count> single{};
    const int i = static_cast<int>(key);
    if ((i >= 'a' && i <= 'z') || (i >= '0' && i <= '9')) {
        auto& s = single[static_cast<std::size_t>(i)];
        if (s.empty()) s = std::string(1, static_cast<char>(i));
        return s;
    }
    for (const auto& k : named_keys)
        if (k.key == key) return k.name;
    return "unknown";
}

std::optional<InputButton> input_button_from_name(std::string_view name) {
    if (name == "Fire1") return InputButton::Fire1;
    if (name == "Fire2") return InputButton::Fire2;
    if (name == "Fire3") return InputButton::Fire3;
    if (name == "Jump") return InputButton::Jump;
    return std::nullopt;
}

std::optional<InputAxis> input_axis_from_name(std::string_view name) {
    if (name == "Mouse X") return InputAxis::MouseX;
    if (name == "Mouse Y") return InputAxis::MouseY;
    if (name == "Horizontal") return InputAxis::Horizontal;
    if (name == "Vertical") return InputAxis::Vertical;
    return std::nullopt;
}

// None marks a button without a second key and must not be queried as a key.
bool Input::button(InputButton b) const { return key(first_key(b)) || (second_key(b) != KeyCode::None && key(second_key(b))); }
bool Input::button_down(InputButton b) const {
    return key_down(first_key(b)) || (second_key(b) != KeyCode::None && key_down(second_key(b)));
}
bool Input::button_up(InputButton b) const {
    return key_up(first_key(b)) || (second_key(b) != KeyCode::None && key_up(second_key(b)));
}

float Input::axis(InputAxis a) const {
    switch (a) {
    // The held value is scaled here because frame_delta_ was already scaled when latched. With a
    // mouse factor of 2, a held 0.5 and a raw motion of 3 give 1 + 6 = 7.
    case InputAxis::MouseX: return held_axes_.x * look_.mouse + frame_delta_.x;
    case InputAxis::MouseY: {
        const float y = held_axes_.y * look_.mouse + frame_delta_.y;
        return look_.invert_y ? -y : y;
    }
    case InputAxis::Horizontal:
        // Opposite keys cancel to 0, and D together with the right arrow still gives 1.
        return float((key(KeyCode::D) || key(KeyCode::RightArrow)) - (key(KeyCode::A) || key(KeyCode::LeftArrow)));
    case InputAxis::Vertical:
        return float((key(KeyCode::W) || key(KeyCode::UpArrow)) - (key(KeyCode::S) || key(KeyCode::DownArrow)));
    }
    return 0.f;
}

Input::Input() { rebuild_maps(); }

// Caches the translation of each code, so events need only an array lookup. It must run again
// after bindings_ changes.
void Input::rebuild_maps() {
    for (int i = 0; i < key_code_count; ++i) key_map_[static_cast<std::size_t>(i)] = bindings_.translate(static_cast<KeyCode>(i));
    for (int i = 0; i < pad_button_count; ++i) pad_map_[static_cast<std::size_t>(i)] = bindings_.translate(static_cast<PadButton>(i));
}

void Input::set_bindings(const KeyBindings& b) {
    if (b == bindings_) return;
    // Keys held now let go of what they meant and hold what they mean now.
    std::vector<KeyCode> touched;
    // The old meanings must be collected before the maps are rebuilt; afterwards they could no
    // longer be found.
    for (std::size_t i = 0; i < key_code_count; ++i)
        if (raw_held_[i] && !raw_swallowed_[i]) touched.push_back(key_map_[i]);
    for (std::size_t i = 0; i < pad_button_count; ++i)
        if (pad_held_[i] && !pad_swallowed_[i]) touched.push_back(pad_map_[i]);
    bindings_ = b;
    rebuild_maps();
    for (std::size_t i = 0; i < key_code_count; ++i)
        if (raw_held_[i] && !raw_swallowed_[i]) touched.push_back(key_map_[i]);
    for (std::size_t i = 0; i < pad_button_count; ++i)
        if (pad_held_[i] && !pad_swallowed_[i]) touched.push_back(pad_map_[i]);
    // Done last because refresh() reads the new maps. A key listed twice ends in the same state.
    for (KeyCode k : touched) refresh(k);
}

void Input::set_capture(bool on) {
    capture_ = on;
    // Ending capture drops the lists but not the swallowed marks, so a key still down from the
    // capture stays silent until it is let go.
    if (!on) {
        capture_keys_.clear();
        capture_pads_.clear();
        captured_keys_.clear();
        captured_pads_.clear();
    }
}

void Input::refresh(KeyCode k) {
    if (k == KeyCode::None) return;
    bool held = false;
    // Scans all sources, so with two device keys bound to one logical key, releasing the first
    // leaves it held.
    for (std::size_t i = 0; i < key_code_count && !held; ++i)
        held = raw_held_[i] && !raw_swallowed_[i] && key_map_[i] == k;
    for (std::size_t i = 0; i < pad_button_count && !held; ++i)
        held = pad_held_[i] && !pad_swallowed_[i] && pad_map_[i] == k;
    set_logical(k, held);
}

void Input::set_key(KeyCode k, bool held) {
    const std::size_t i = index(k);
    const bool was = raw_held_[i];
    // Stored before refresh() below, which works from this array.
    raw_held_[i] = held;
    if (held && !was && !capture_) raw_next_down_[i] = true;
    // A new press during capture goes to the capture list only. The mark makes it stay hidden even
    // if capture ends before the key is released.
    if (held && !was && capture_) {
        raw_swallowed_[i] = true;
        capture_keys_.push_back(k);
        return;
    }
    // The release of a swallowed key only clears the mark; the logical key never saw the press.
    if (raw_swallowed_[i]) {
        if (!held) raw_swallowed_[i] = false;
        return;
    }
    refresh(key_map_[i]);
}

void Input::set_pad_button(PadButton b, bool held) {
    const int n = static_cast<int>(b);
    if (n < 0 || n >= pad_button_count) return;
    const auto i = static_cast<std::size_t>(n);
    // Repeated reports of the same state are ignored, so only a real change counts as a press.
    if (pad_held_[i] == held) return;
    pad_held_[i] = held;
    if (held && !capture_) pad_next_down_[i] = true;
    if (held && capture_) {
        pad_swallowed_[i] = true;
        capture_pads_.push_back(b);
        return;
    }
    if (pad_swallowed_[i]) {
        if (!held) pad_swallowed_[i] = false;
        return;
    }
    refresh(pad_map_[i]);
}

void Input::set_logical(KeyCode k, bool held) {
    const std::size_t i = index(k);
    // The press is pending but not yet latched, so next_held_ stays true. The next begin_frame()
    // shows the key down and then clears it, and the frame after that shows it up.
    if (!held && next_held_[i] && !held_[i]) {
        // Pressed and released since the last frame: let the next frame see it.
        tapped_[i] = true;
        return;
    }
    next_held_[i] = held;
    // A new press in the same gap cancels the tap, so the key stays held.
    if (held) tapped_[i] = false;
}

void Input::set_pointer_held(bool held) {
    // Same rule as in set_logical(): a click shorter than a frame still lasts one frame.
    if (!held && next_pointer_held_ && !pointer_held_) {
        pointer_tapped_ = true;
        return;
    }
    next_pointer_held_ = held;
    if (held) pointer_tapped_ = false;
}

// A press without a release event: setting both flags makes begin_frame() show the key for one
// frame and then drop it. A key bound to None leaves only the raw press.
void Input::tap_key(KeyCode k) {
    if (capture_) {
        capture_keys_.push_back(k);
        return;
    }
    raw_next_down_[index(k)] = true;
    const KeyCode logical = key_map_[index(k)];
    if (logical == KeyCode::None) return;
    next_held_[index(logical)] = true;
    tapped_[index(logical)] = true;
}

// Goes through set_key() with the button's first key, so bindings and capture apply as they do to
// a device key.
void Input::set_button(InputButton b, bool held) { set_key(first_key(b), held); }

// The value stays until it is set again, unlike mouse motion, which is used up each frame.
// Horizontal and Vertical are ignored here because they come from keys.
void Input::set_axis(InputAxis a, float value) {
    if (a == InputAxis::MouseX) held_axes_.x = value;
    if (a == InputAxis::MouseY) held_axes_.y = value;
}

void Input::set_touch(std::int64_t id, vec2 position, bool down) {
    // A lifted entry no longer matches, so an id used again before the next frame starts a new
    // touch. A release for an unknown id is ignored.
    for (PendingTouch& p : pending_touches_)
        if (p.id == id && !p.lifted) {
            p.position = position;
            p.lifted = !down;
            return;
        }
    if (down) pending_touches_.push_back({id, position, false});
}

// Takes effect in the current frame. Edges are worked out against previous_held_, so several calls
// in one frame still give a consistent result, and the hold lasts until a call with false.
void Input::set_key_from_control(KeyCode k, bool held) {
    const std::size_t i = index(k);
    control_held_[i] = held;
    held_[i] = device_held_[i] || held;
    down_[i] = held_[i] && !previous_held_[i];
    up_[i] = !held_[i] && previous_held_[i];
}

void Input::begin_frame() {
    // Kept apart because held_ can be rewritten later in the frame, and the edges must still
    // compare with the frame before.
    previous_held_ = held_;
    for (std::size_t i = 0; i < key_code_count; ++i) {
        const bool was = held_[i];
        device_held_[i] = next_held_[i];
        held_[i] = next_held_[i] || control_held_[i];
        down_[i] = held_[i] && !was;
        up_[i] = !held_[i] && was;
        if (tapped_[i]) {
            // Released before the next frame latches.
            next_held_[i] = false;
            tapped_[i] = false;
        }
    }
    raw_down_ = raw_next_down_;
    raw_next_down_.fill(false);
    pad_down_ = pad_next_down_;
    pad_next_down_.fill(false);
    // Motion adds up between frames and is scaled once, with separate factors for mouse and pad.
    frame_delta_ = pending_delta_ * look_.mouse + pending_pad_delta_ * look_.pad;
    pending_delta_ = vec2{0.f};
    pending_pad_delta_ = vec2{0.f};
    // Captured presses can be read for one frame; swapping instead of copying keeps both buffers'
    // memory in use.
    std::swap(captured_keys_, capture_keys_);
    capture_keys_.clear();
    std::swap(captured_pads_, capture_pads_);
    capture_pads_.clear();
    pointer_ = next_pointer_;
    const bool was_held = pointer_held_;
    pointer_held_ = next_pointer_held_;
    pointer_down_ = pointer_held_ && !was_held;
    pointer_up_ = !pointer_held_ && was_held;
    if (pointer_tapped_) {
        next_pointer_held_ = false;
        pointer_tapped_ = false;
    }

    // Fingers: motion since the last frame; lifted ones are listed once more.
    std::vector<Touch>& latched = touch_scratch_;
    latched.clear();
    for (const PendingTouch& p : pending_touches_) {
        Touch t;
        t.id = p.id;
        t.position = p.position;
        t.ended = p.lifted;
        t.began = true;
        // A finger continues only if the last frame listed the same id as not ended. Moving from
        // 100 to 112 gives a delta of 12; otherwise it counts as just begun.
        for (const Touch& old : touches_)
            if (old.id == p.id && !old.ended) {
                t.began = false;
                t.delta = p.position - old.position;
            }
        latched.push_back(t);
    }
    std::swap(touches_, latched);
    // Removed only after being listed, so a touch that began and ended between two frames still
    // appears once, with both flags set.
    std::erase_if(pending_touches_, [](const PendingTouch& p) { return p.lifted; });
}

void Input::swallow_until_released(KeyCode raw) {
    const std::size_t i = index(raw);
    if (raw_held_[i] && !raw_swallowed_[i]) {
        raw_swallowed_[i] = true;
        refresh(key_map_[i]);
    }
    // Must follow refresh(), since take_back_press() reads the pending state that refresh() has
    // just updated.
    take_back_press(key_map_[i]);
}

void Input::swallow_pad_until_released(PadButton b) {
    const int n = static_cast<int>(b);
    if (n < 0 || n >= pad_button_count) return;
    const auto i = static_cast<std::size_t>(n);
    if (pad_held_[i] && !pad_swallowed_[i]) {
        pad_swallowed_[i] = true;
        refresh(pad_map_[i]);
    }
    take_back_press(pad_map_[i]);
}

void Input::take_back_press(KeyCode logical) {
    // This frame latched the press already (a quick click too): take it
    // back, unless another device key still holds it.
    if (logical == KeyCode::None) return;
    const std::size_t l = index(logical);
    // Only a press that is new in this frame is undone; a key held for longer goes up at the next
    // begin_frame().
    if (!down_[l] || next_held_[l]) return;
    device_held_[l] = false;
    // A hold that comes from set_key_from_control() survives, and the edge is worked out again
    // from it.
    held_[l] = control_held_[l];
    down_[l] = held_[l] && !previous_held_[l];
}

void Input::set_pointer_now(vec2 position, bool held) {
    // Writing the current and the pending state together means the next begin_frame() sees no
    // change and reports no click by itself.
    pointer_ = next_pointer_ = position;
    pointer_held_ = next_pointer_held_ = held;
}

// Clears pending state only: keys held in this frame show as released at the next begin_frame().
// Holds from set_key_from_control() are left alone.
void Input::release_all() {
    next_held_.fill(false);
    raw_held_.fill(false);
    raw_swallowed_.fill(false);
    raw_next_down_.fill(false);
    pad_next_down_.fill(false);
    pad_held_.fill(false);
    pad_swallowed_.fill(false);
    capture_keys_.clear();
    capture_pads_.clear();
    pending_pad_delta_ = vec2{0.f};
    // Marked as lifted rather than erased, so each finger is still reported once as ended.
    for (PendingTouch& p : pending_touches_) p.lifted = true;
    tapped_.fill(false);
    held_axes_ = vec2{0.f};
    next_pointer_held_ = false;
    pointer_tapped_ = false;
}

} // namespace engine
