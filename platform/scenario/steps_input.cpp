// Steps that pass time and feed input: frames, seconds, the time scale,
// keys and buttons, the mouse axes, the pointer and touch fingers.
#include "platform/scenario/step_type.h"

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

using nlohmann::json;
using Role = StepType::Role;

// ---- time -------------------------------------------------------------------------
struct FramesStep final : StepType {
    // The constructor hands the base class the step's key, its role and its help rows, each a
    // usage line paired with its meaning. The other steps here follow the same pattern.
    FramesStep() : StepType("frames", Role::action, {{R"md(`{"frames": N}`)md",
                    R"md(run N frames)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Zero and negative counts fall outside the bounds, so the loop in run can count on at
        // least one frame.
        s.count = read_int(r.value, r.main_path, 1, 10'000'000, "a positive integer");
    }
    // An empty string means success and any other string is the failure text. The first frame that
    // reports one ends the step at once, and the remaining frames are not run.
    std::string run(StepRunner& r, const Step& s) const override {
        for (std::int64_t i = 0; i < s.count; ++i)
            if (std::string f = r.frame(); !f.empty()) return f;
        return {};
    }
};
// Nothing else in this file refers to the struct. Constructing this constant during static
// initialisation is what hands the type on, so a new step needs a constant of its own.
const StepRegistration<FramesStep> frames_step;

struct SecondsStep final : StepType {
    // The waiting itself happens in run_seconds, so this help text has to change together with
    // that method. Its example is 1.9 / 0.02 = 95 frames.
    SecondsStep() : StepType("seconds", Role::action, {{R"md(`{"seconds": S}`)md",
                    R"md(run frames until game time has advanced at least S seconds (within a hundredth of a frame, so `1.9` at 0.02 s per frame is 95 frames). Fails when game time stops passing for 500 frames in a row (time scale 0) or when it would take over a thousand times the frames it should (a tiny time scale))md"},
                    {R"md(`{"seconds": S, "count_paused_frames": true}`)md",
                     R"md(the same, but a frame in which game time stands still (the game set the time scale to 0 mid-wait) counts as its real frame time, so the wait ends after S seconds of frames, paused or not, and never stalls)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // The lower bound of 1e-9 shuts out zero and negative waits while still accepting
        // fractions of a frame.
        s.amount = read_number(r.value, r.main_path, 1e-9, 1e6, "a positive number of seconds");
        // The key is optional. When it is absent, the flag keeps the value the Step was created
        // with.
        if (const json* p = r.m.take("count_paused_frames")) s.flag = read_bool(*p, r.m.at("count_paused_frames"));
    }
    std::string run(StepRunner& r, const Step& s) const override { return r.run_seconds(s.amount, s.flag); }
};
const StepRegistration<SecondsStep> seconds_step;

struct TimeScaleStep final : StepType {
    TimeScaleStep() : StepType("time_scale", Role::action, {{R"md(`{"time_scale": X}`)md",
                    R"md(set the game-time scale (0 to 100))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Zero is allowed here and stops game time. A later seconds step then needs
        // count_paused_frames, or it fails after its limit of frames without progress.
        s.amount = read_number(r.value, r.main_path, 0.0, 100.0, "a time scale from 0 to 100");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Only the scale is set and no frame is run, so the change shows in the frames that later
        // steps run.
        r.e.time().set_time_scale(static_cast<float>(s.amount));
        return {};
    }
};
const StepRegistration<TimeScaleStep> time_scale_step;

// ---- keys and buttons ---------------------------------------------------------------
// hold and release: the same key, held or not.
template <bool Held>
struct KeyStateStep final : StepType {
    // Held picks the key, the help text and the state that run sends, so the two steps cannot
    // drift apart in how they treat an input.
    KeyStateStep() : StepType(Held ? "hold" : "release", Role::action, Held ? std::vector<StepDoc>{{R"md(`{"hold": "w"}`)md",
                    R"md(hold a key or a named button (`"Fire1"`, `"Fire2"`, `"Fire3"`, `"Jump"`; a button is held through its first key, e.g. Fire1 through mouse 0))md"}} : std::vector<StepDoc>{{R"md(`{"release": "w"}`)md",
                    R"md(release it)md"}}) {}
    // The parsed input is a named button, a gamepad button or a key. The last branch of run
    // dereferences the key untested, so read_input must have filled one of the three.
    void parse(StepReader& r, Step& s) const override { s.input = read_input(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        // This sets a state and queues no release, unlike press: after hold, the input stays down
        // until something else lets it go.
        if (s.input.button) r.e.input().set_button(*s.input.button, Held);
        else if (s.input.pad) r.e.input().set_pad_button(*s.input.pad, Held);
        else r.e.input().set_key(*s.input.key, Held);
        return {};
    }
};
const StepRegistration<KeyStateStep<true>> hold_step;
const StepRegistration<KeyStateStep<false>> release_step;

struct PressStep final : StepType {
    PressStep() : StepType("press", Role::action, {{R"md(`{"press": "space"}`)md",
                    R"md(tap: down in the next frame, up in the one after (keys and named buttons; a gamepad button as `"pad "` and its name: `"pad a"`, `"pad start"`, `"pad dpad down"`, `"pad left stick up"`, also for `hold` and `release`))md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.input = read_input(r.value, r.main_path); }
    // A tap needs frames to be seen, and this step runs none. With "Jump", the button is set down
    // now, the next frame sees it down, and the queued release lifts it for the frame after.
    std::string run(StepRunner& r, const Step& s) const override {
        if (s.input.button) {
            r.e.input().set_button(*s.input.button, true);
            // Without this entry the button would stay down just as after hold. Gamepad buttons
            // have a separate list because they are released through a different setter.
            r.tap_releases.push_back(*s.input.button);
        } else if (s.input.pad) {
            r.e.input().set_pad_button(*s.input.pad, true);
            r.pad_releases.push_back(*s.input.pad);
        } else {
            // Plain keys need no entry in a release list here, since tap_key covers the press and
            // the release in one call.
            r.e.input().tap_key(*s.input.key);
        }
        return {};
    }
};
const StepRegistration<PressStep> press_step;

struct AxisStep final : StepType {
    AxisStep() : StepType("axis", Role::action, {{R"md(`{"axis": "Mouse X", "value": 0.5}`)md",
                    R"md(set a mouse axis (`"Mouse X"`, `"Mouse Y"`); it stays until changed. `Horizontal` and `Vertical` follow the keys: hold A/D, S/W or the arrows)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        const std::string name = read_string(r.value, r.main_path, "an axis name (\"Mouse X\", \"Mouse Y\")");
        const auto a = input_axis_from_name(name);
        // The next line dereferences the result, so this relies on fail not returning.
        if (!a) r.fail(r.main_path, fmt::format("unknown axis '{}'", name));
        // Horizontal and Vertical are known names but are derived from keys, so they get a message
        // of their own that points to hold.
        if (*a != InputAxis::MouseX && *a != InputAxis::MouseY)
            r.fail(r.main_path, fmt::format("'{}' follows the keys (A/D, S/W, arrows): hold those instead", name));
        s.axis = *a;
        // The value is required. It may be negative, for movement the other way.
        s.amount = read_number(r.m.need("value", "the axis value"), r.m.at("value"), -1e6, 1e6, "a number");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // The axis keeps this value over the following frames, so a scenario that wants the
        // movement to stop must set it back to 0.
        r.e.input().set_axis(s.axis, static_cast<float>(s.amount));
        return {};
    }
};
const StepRegistration<AxisStep> axis_step;

// ---- the pointer ------------------------------------------------------------------
struct PointerMoveStep final : StepType {
    PointerMoveStep() : StepType("pointer_move", Role::action, {{R"md(`{"pointer_move": [x, y]}`)md",
                    R"md(move the pointer (screen pixels from the bottom left))md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.point = read_point(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        // The runner keeps its own copy of the position beside the one in the input, because
        // pointer_drag takes its start point from it. Both must be updated together.
        r.pointer = *s.point;
        r.e.input().set_pointer(r.pointer);
        return {};
    }
};
const StepRegistration<PointerMoveStep> pointer_move_step;

// pointer_press and pointer_release: at a point, or (true) where it is.
template <bool Down>
struct PointerButtonStep final : StepType {
    PointerButtonStep()
        : StepType(Down ? "pointer_press" : "pointer_release", Role::action,
                   Down ? std::vector<StepDoc>{{R"md(`{"pointer_press": [x, y]}`)md",
                    R"md(move there and press; `true` presses where it is)md"}} : std::vector<StepDoc>{{R"md(`{"pointer_release": true}`)md",
                    R"md(release where it is; `[x, y]` moves there first)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Only a literal true leaves the point empty, which run reads as "stay where it is".
        // Anything else, false included, goes to read_point.
        if (!(r.value.is_boolean() && r.value.get<bool>())) s.point = read_point(r.value, r.main_path);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // The move comes before the button change, so the press or release takes place at the new
        // point and not at the old one.
        if (s.point) {
            r.pointer = *s.point;
            r.e.input().set_pointer(r.pointer);
        }
        // No frame is run here, so a pointer_drag straight after a press still finds the pointer
        // not seen down and adds a frame for it.
        r.e.input().set_pointer_held(Down);
        return {};
    }
};
const StepRegistration<PointerButtonStep<true>> pointer_press_step;
const StepRegistration<PointerButtonStep<false>> pointer_release_step;

struct PointerDragStep final : StepType {
    PointerDragStep() : StepType("pointer_drag", Role::action, {{R"md(`{"pointer_drag": [x, y], "over_frames": N}`)md",
                    R"md(hold the pointer and move it in a straight line to [x, y] over N frames (default 10), running those frames. If the frames have not seen the pointer down yet (right after `pointer_press`, or with the pointer up), one more frame runs first with the press at the start point, so every frame of the drag moves a pointer that is down)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.point = read_point(r.value, r.main_path);
        // Reads the optional frame count into s.count, which run uses both as loop limit and as
        // divisor.
        r.over_frames(s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        Input& in = r.e.input();
        // Copied, because the loop overwrites r.pointer while each position is still worked out
        // from the start point.
        const vec2 from = r.pointer;
        in.set_pointer_held(true);
        // The press lands in a frame of its own at the start point, so
        // that every frame of the drag moves a pointer that is down.
        if (!in.pointer_held()) {
            // The runner's position is sent again so that the press frame has the pointer exactly
            // at the start of the line.
            in.set_pointer(from);
            if (std::string f = r.frame(); !f.empty()) return f;
        }
        // Counting starts at 1, so the first frame already moves and the last has the fraction 1.
        // From (100, 100) to (200, 300) over 4 frames gives (125, 150), (150, 200), (175, 250) and
        // (200, 300).
        for (std::int64_t i = 1; i <= s.count; ++i) {
            // Each position comes from the start point and not from the previous one, so rounding
            // does not add up over a long drag. The casts keep the fraction from being an integer
            // division, which would give 0 until the last frame.
            r.pointer = from + (*s.point - from) * (static_cast<float>(i) / static_cast<float>(s.count));
            in.set_pointer(r.pointer);
            if (std::string f = r.frame(); !f.empty()) return f;
        }
        // The pointer is still held at the end, so drags can be chained. A pointer_release step is
        // needed to let go.
        return {};
    }
};
const StepRegistration<PointerDragStep> pointer_drag_step;

struct DragEventStep final : StepType {
    DragEventStep()
        : StepType("drag_event", Role::action,
                   {{R"md(`{"drag_event": "Canvas/Stick", "position": [x, y]}`)md",
                     R"md(deliver one drag event, at that position, to the drag handler of the object (or the nearest one above it), at once and with the pointer left where it is: for handlers that must keep the event's position, not the pointer's. No begin or end event; fails when the object is inactive, not under an active canvas, or has no drag handler)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        s.point = read_point(r.m.need("position", "the event's screen point [x, y]"), r.m.at("position"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Running them before the lookup also means that find_object sees the scene as the
        // start-ups leave it.
        r.e.run_start_ups(); // no event reaches a handler before its start-up
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        UiSystem* ui = r.e.system<UiSystem>();
        if (!ui) return "this engine has no UI";
        std::string why_not;
        // On failure the reason filled in by drag_event becomes the step's failure text. Neither
        // r.pointer nor the input is touched on this path.
        return ui->drag_event(*o, *s.point, why_not) ? std::string() : why_not;
    }
};
const StepRegistration<DragEventStep> drag_event_step;

// ---- fingers ----------------------------------------------------------------------
struct TouchStep final : StepType {
    TouchStep() : StepType("touch", Role::action, {{R"md(`{"touch": [x, y], "finger": 2}`)md",
                    R"md(put the finger down there (or move it there if it is down); `{"touch": "Canvas/GamePlay/Run"}` touches the centre of that object's rectangle)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // A point, or an object path: the centre of its rectangle on screen.
        if (r.value.is_string()) r.object_path(s);
        else s.point = read_point(r.value, r.main_path);
        // The finger number counts from 1, as the indexing in the other touch steps shows.
        r.finger(s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        vec2 at{0.f};
        if (s.point) {
            at = *s.point;
        } else {
            std::string why;
            // The centre is looked up when the step runs and not at parsing, so it reflects where
            // the object is at that moment.
            if (!r.screen_centre(s, at, why)) return why;
        }
        // The same call puts a finger down or moves one that is already down; true means down. No
        // frame is run, so a touch_drag that follows may add one.
        r.move_finger(s.finger, at, true);
        return {};
    }
};
const StepRegistration<TouchStep> touch_step;

struct TouchDragStep final : StepType {
    TouchDragStep() : StepType("touch_drag", Role::action, {{R"md(`{"touch_drag": [x, y], "finger": 2, "over_frames": N}`)md",
                    R"md(move a finger that is down in a straight line to [x, y] over N frames (default 10), running those frames; a finger not yet seen down gets one frame at its start point first)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.point = read_point(r.value, r.main_path);
        r.over_frames(s);
        r.finger(s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Each slot holds the position of a finger that is down and is empty otherwise. Finger 2
        // lives in slot 1.
        const auto& f = r.fingers[static_cast<std::size_t>(s.finger - 1)];
        if (!f) return fmt::format("finger {} is not down (a \"touch\" step puts it down)", s.finger);
        // Taken by value, since f refers to the runner's own slot and the loop goes on to move
        // that finger.
        const vec2 from = *f;
        // As with the pointer: a finger just put down lands in a frame of
        // its own first, so every frame of the drag moves it.
        bool seen = false;
        // Ended touches are skipped, so a finger that was lifted and put down again does not pass
        // as seen on the strength of its old touch.
        for (const Touch& t : r.e.input().touches()) seen = seen || (t.id == s.finger && !t.ended);
        if (!seen)
            if (std::string fr = r.frame(); !fr.empty()) return fr;
        for (std::int64_t i = 1; i <= s.count; ++i) {
            // The same straight line as in pointer_drag, with the fraction going from 1/N to 1.
            // The finger stays down afterwards.
            r.move_finger(s.finger, from + (*s.point - from) * (static_cast<float>(i) / static_cast<float>(s.count)), true);
            if (std::string fr = r.frame(); !fr.empty()) return fr;
        }
        return {};
    }
};
const StepRegistration<TouchDragStep> touch_drag_step;

struct TouchReleaseStep final : StepType {
    TouchReleaseStep() : StepType("touch_release", Role::action, {{R"md(`{"touch_release": true, "finger": 2}`)md",
                    R"md(lift the finger)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Unlike pointer_release, this accepts no point: a finger is lifted where it is.
        if (!(r.value.is_boolean() && r.value.get<bool>())) r.fail(r.main_path, "expects true");
        r.finger(s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        const auto& f = r.fingers[static_cast<std::size_t>(s.finger - 1)];
        if (!f) return fmt::format("finger {} is not down", s.finger);
        // The last known position is passed along with false, so the lift itself does not move the
        // finger.
        r.move_finger(s.finger, *f, false);
        return {};
    }
};
const StepRegistration<TouchReleaseStep> touch_release_step;

} // namespace
} // namespace engine
