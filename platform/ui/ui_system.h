#pragma once
// UiSystem: routes the pointer to screen-space UI elements.
//
// Each frame, right after input is latched and before any hook runs (so
// the frame's hooks already see what a click did):
//   - pointer down: the topmost element under the pointer that catches it
//     (an enabled Image with raycastTarget, or an enabled Button, with a
//     RectTransform, active, under an active Canvas) is pressed. Its button
//     is the nearest enabled Button on it or above it; its drag target the
//     nearest object on it or above it with an enabled DragHandler component.
//   - pointer moved while held: the drag target's handlers get on_begin_drag
//     (first motion only), then on_drag. A press that has begun a drag no
//     longer clicks.
//   - pointer up: on_end_drag after a drag; otherwise a click when the
//     pointer is still over the same button and it is active and interactable.
// Topmost: higher canvas sortingOrder first, then later in depth-first order
// (later siblings, deeper children). Every handler call is guarded: an error
// is logged against its component and the rest still run.
//
// The "ui" recorder lists what happened: "click Canvas/Shop/Buy",
// "drag Canvas/Controls/Fire to (300,200)".
//
// Keys and pads (after the pointer, while the mouse is not held for looking):
//   - the arrow keys, the D-pad and the left stick move the focus between
//     the buttons that can be pressed: active, interactable, under an active
//     canvas, not covered at their centre, and on or above the topmost panel
//     that has a UiBack (see spatial_navigation.h for the direction rule).
//     The first such press only shows the focus, on the first button.
//   - Return or pad A presses the focused button through click_object (the
//     recorder logs its click); Escape or pad B presses the topmost UiBack's
//     button, shown focus or not. A key or button used so is not seen by the
//     game (Escape does not also pause, A does not also jump).
//   - a mouse move, a press or a touch hides the focus again.
// The recorder lists each button the focus shows on: "focus Canvas/Pause/Resume".
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/recorders.h"
#include "platform/core/system.h"
#include "platform/ui/button.h"
#include "platform/ui/canvas_scaler.h"
#include "platform/ui/rect_transform.h"

namespace engine {

class Button;
class Canvas;
class Engine;
class GameObject;

class UiSystem : public EngineSystem {
public:
    static constexpr std::size_t max_recorded_lines = 4096;

    explicit UiSystem(Engine& engine);

    void begin_frame() override;

    // ---- the screen -------------------------------------------------------------
    // The screen the UI is drawn on, pixels: the window's drawable size once
    // the window has drawn, or what set_screen_size() gave; the reference
    // screen (1280 x 720) before that and in headless runs.
    vec2 screen_size() const {
        return screen_ ? *screen_ : vec2(reference_screen_width, reference_screen_height);
    }
    // A screen of `size` from now on (sides of 0 or less are ignored): root
    // canvases are fitted to it at the start of every frame, before the
    // pointer is routed (see canvas_scaler.h), so a headless run can be laid
    // out as a phone-shaped or a 4K window would be.
    void set_screen_size(vec2 size);

    // ---- hit testing ----------------------------------------------------------
    // Elements (objects with an enabled RectTransform under an active canvas),
    // back to front: the order a drawing backend paints them.
    std::vector<GameObject*> elements_back_to_front() const;
    // The topmost element catching the pointer at `screen`, or null.
    GameObject* element_at(vec2 screen) const;
    // The button a press at `screen` would go to (interactable or not), or null.
    Button* button_at(vec2 screen) const;
    // The element of the press in progress (null when none or not on UI):
    // lets game code ignore presses that belong to the UI.
    GameObject* pressed() const { return press_.active ? press_.hit.get() : nullptr; }
    // The button of the press in progress while it can still click (the
    // pointer has not turned it into a drag), or null: drawn pressed.
    Button* pressed_button() const { return press_.active && press_.can_click ? press_.button.get() : nullptr; }

    // ---- focus (keys and pads) -------------------------------------------------
    // The focused button while the focus shows, or null (mouse and touch
    // players never see it).
    Button* focused_button() const { return focus_shown_ ? focus_.get() : nullptr; }
    // The buttons the focus can go to now, back to front.
    std::vector<Button*> focusable_buttons() const;

    // ---- synthetic gestures (scenarios, tests) --------------------------------
    // A press and release at the centre of `o`'s rectangle, through the same
    // hit testing, acted at once. False, with `why_not`, when `o` is inactive,
    // has no Button / RectTransform, is not interactable, is not under an
    // active canvas, or something else is on top there.
    bool click_object(GameObject& o, std::string& why_not);
    // A press at the centre of `o`, `steps` moves (at least 1) in a straight
    // line to `to`, and a release there, acted at once. While the handlers
    // run, the input's pointer position reads each step's position. False,
    // with `why_not`, as for click_object (no drag handler instead of no
    // button).
    bool drag_object(GameObject& o, vec2 to, int steps, std::string& why_not);
    bool drag_object(GameObject& o, vec2 to, int steps) {
        std::string ignored;
        return drag_object(o, to, steps, ignored);
    }
    // One drag event at `position` for the drag target of `o`, acted at
    // once, while the pointer stays where it is (a handler that must keep
    // the event's position, not the pointer's, shows it). No begin or end
    // event. False, with `why_not`, as for drag_object.
    bool drag_event(GameObject& o, vec2 position, std::string& why_not);

    // ---- for components and the recorder ---------------------------------------
    const std::vector<Canvas*>& canvases() const { return canvases_; }
    void add(Canvas& c);
    void remove(Canvas& c);
    std::vector<std::string> recorded() const { return lines_.lines(); }

private:
    struct Press {
        bool active = false;
        Ref<GameObject> hit;
        Ref<Button> button;
        Ref<GameObject> drag_target;
        vec2 last{0.f};
        bool dragging = false;
        bool can_click = false;
    };

    void begin_press(vec2 p);
    void move_press(vec2 p);
    void end_press(vec2 p);
    void record(std::string line);
    void route_pointer();
    void update_focus();
    void work_focus();
    // Fills elements_ (back to front) and focusable_ (see focusable_buttons);
    // returns the topmost element with an active UiBack, or null.
    GameObject* gather_focusable() const;
    // Checks shared by the synthetic gestures: `o` active, with a rectangle
    // under an active canvas; fills `centre`.
    bool reachable(GameObject& o, vec2& centre, std::string& why_not) const;

    Engine& engine_;
    std::vector<Canvas*> canvases_;
    std::optional<vec2> screen_;
    Press press_;
    Ref<Button> focus_;
    bool focus_shown_ = false;
    Ref<Button> recorded_focus_;
    vec2 last_pointer_{0.f};
    // Reused every frame the focus is worked out, so showing it allocates nothing.
    mutable std::vector<GameObject*> elements_;
    mutable std::vector<Canvas*> order_;
    mutable std::vector<Button*> focusable_;
    mutable std::vector<ScreenRect> rects_;
    RecordedLines lines_{max_recorded_lines};
};

} // namespace engine
