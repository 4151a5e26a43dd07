#pragma once
// The touch-input package: on-screen controls that a scene places as UI
// elements (an object with a RectTransform under an active Canvas), each
// mapped to a key, a named button or the look axes.
//
//   TouchButton  "key": a key or named button ("space", "r", "Fire1", "Jump"):
//                held while a finger that went down on it stays down.
//   TouchPad     movement: the finger's offset from the pad's centre holds
//                W / A / S / D (past "deadZone", a fraction of the half size).
//   TouchLook    look area: finger motion adds to "Mouse X" / "Mouse Y"
//                ("sensitivity" axis units per pixel).
//
// Each finger belongs to the topmost control it went down on until it lifts,
// so several controls work at once (move with one thumb, look and fire with
// the other). Controls act in the frame the touch is latched: the engine's
// input reports a mapped key held, pressed and released exactly as if it
// had been typed, and touch_key_down() is the package's key-down query:
// the key pressed this frame, from the keyboard or from a control.
#include <cstddef>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/system.h"
#include "platform/input/input.h"

namespace engine {

class Engine;

// Base of the controls: the finger it holds now, if any.
class TouchControl : public Component {
public:
    bool held() const { return finger_ >= 0; }
    // Where the finger is, screen pixels.
    vec2 finger_position() const { return finger_position_; }

    void on_enabled() override;
    void on_disabled() override;

private:
    friend class TouchInputSystem;
    std::int64_t finger_ = -1;
    vec2 finger_position_{0.f};
    vec2 finger_start_{0.f};
};

class TouchButton : public TouchControl {
public:
    // Fields, in scene order.
    std::string key = "space"; // key name (see key_code.h) or named button
};

class TouchPad : public TouchControl {
public:
    // Fields, in scene order.
    float deadZone = 0.25f; // fraction of the pad's half size with no movement
};

class TouchLook : public TouchControl {
public:
    // Fields, in scene order.
    float sensitivity = 0.1f; // "Mouse X" / "Mouse Y" units per pixel of finger motion
};

// Which of W / A / S / D a pad holds for a finger `offset` pixels from its
// centre on a pad of `half_size` pixels.
struct PadKeys {
    bool w = false, a = false, s = false, d = false;
    bool operator==(const PadKeys&) const = default;
};
PadKeys pad_keys(vec2 offset, vec2 half_size, float dead_zone);

class TouchInputSystem : public EngineSystem {
public:
    explicit TouchInputSystem(Engine& engine);
    void begin_frame() override;

    // Touch play asked for from outside the scene (the --touch option, a
    // scenario's "touch_play"): a scene that chooses between keyboard and
    // touch play plays by touch. Off by default; set before the scene loads.
    bool touch_play = false;

    void add(TouchControl& c);
    void remove(TouchControl& c);

private:
    TouchControl* control_at(vec2 p) const;
    void hold(KeyCode k, bool on);

    Engine& engine_;
    std::vector<TouchControl*> controls_;
    std::vector<KeyCode> held_keys_, next_keys_;
};

// The key pressed in this frame, by the keyboard or by an on-screen control
// mapped to it.
bool touch_key_down(Engine& engine, KeyCode key);

// TouchInputSystem::touch_play of this engine (false without the system).
bool touch_play_forced(Engine& engine);

} // namespace engine
