#include "platform/window/window.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <vector>

#include <SDL.h>
#include "platform/render/gl_api.h"
#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/prefs/preference_store.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/input/input.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/render_system.h"
#include "platform/window/internal/inspector.h"

namespace engine {

namespace {

bool env_set(const char* name) {
    const char* v = std::getenv(name);
    // A variable set to an empty string counts as unset.
    return v && *v;
}

KeyCode key_from_sdl(SDL_Keycode k) {
    // SDL gives these keys their ASCII codes; the cast relies on KeyCode using the same values, 97
    // for A for one.
    if ((k >= SDLK_a && k <= SDLK_z) || (k >= SDLK_0 && k <= SDLK_9)) return static_cast<KeyCode>(k);
    switch (k) {
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Return;
    case SDLK_ESCAPE: return KeyCode::Escape;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_DELETE: return KeyCode::Delete;
    case SDLK_UP: return KeyCode::UpArrow;
    case SDLK_DOWN: return KeyCode::DownArrow;
    case SDLK_RIGHT: return KeyCode::RightArrow;
    case SDLK_LEFT: return KeyCode::LeftArrow;
    case SDLK_RSHIFT: return KeyCode::RightShift;
    case SDLK_LSHIFT: return KeyCode::LeftShift;
    case SDLK_RCTRL: return KeyCode::RightControl;
    case SDLK_LCTRL: return KeyCode::LeftControl;
    case SDLK_RALT: return KeyCode::RightAlt;
    case SDLK_LALT: return KeyCode::LeftAlt;
    default: return KeyCode::None;
    }
}

KeyCode mouse_key(Uint8 button) {
    switch (button) {
    case SDL_BUTTON_LEFT: return KeyCode::Mouse0;
    case SDL_BUTTON_RIGHT: return KeyCode::Mouse1;
    case SDL_BUTTON_MIDDLE: return KeyCode::Mouse2;
    default: return KeyCode::None;
    }
}

// Mouse motion in pixels to "Mouse X" / "Mouse Y" units.
constexpr float mouse_axis_per_pixel = 0.1f;
// Right stick fully over: this much "Mouse X" / "Mouse Y" per second.
constexpr float stick_look_per_second = 60.f;
// Stick travel (fraction) below which nothing moves; triggers past half fire.
constexpr float stick_dead_zone = 0.25f;
// Triggers rest at 0 and run to 32767, so a reading of 20000 is about 0.61 and fires.
constexpr float trigger_threshold = 0.5f;

// Gamepad buttons by the engine's names; what each does is the input's
// bindings (platform/input/key_bindings.h).
struct PadButtonName {
    SDL_GameControllerButton button;
    PadButton pad;
};
// read_pads() keeps its state in an array of this table's length, index for index, so a new row is
// picked up there by itself.
constexpr PadButtonName pad_buttons[] = {
    {SDL_CONTROLLER_BUTTON_A, PadButton::A},
    {SDL_CONTROLLER_BUTTON_B, PadButton::B},
    {SDL_CONTROLLER_BUTTON_X, PadButton::X},
    {SDL_CONTROLLER_BUTTON_Y, PadButton::Y},
    {SDL_CONTROLLER_BUTTON_BACK, PadButton::Back},
    {SDL_CONTROLLER_BUTTON_START, PadButton::Start},
    {SDL_CONTROLLER_BUTTON_LEFTSTICK, PadButton::LeftStick},
    {SDL_CONTROLLER_BUTTON_RIGHTSTICK, PadButton::RightStick},
    {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, PadButton::LeftShoulder},
    {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, PadButton::RightShoulder},
    {SDL_CONTROLLER_BUTTON_DPAD_UP, PadButton::DpadUp},
    {SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown},
    {SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
    {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, PadButton::DpadRight},
};

// ---- the developer's virtual pad ------------------------------------------------------
// FPS_VIRTUAL_PAD="wait 30, down, a, stick down, start" attaches an SDL
// virtual gamepad and plays that sequence on it, one step after another: a
// button or direction is held for a few frames and let go, "wait N" lets N
// frames pass. Its presses come back through SDL's own gamepad events, as a
// real pad's do, so the window tests can play the game by pad alone.
// Names: a b x y back start, up down left right (the D-pad), "stick up",
// "stick down", "stick left", "stick right" (the left stick pushed fully).
struct VirtualPadStep {
    int wait = 0;                      // frames to wait (a "wait" step)
    int button = -1;                   // SDL_GameControllerButton
    int axis = -1;                     // SDL_GameControllerAxis
    Sint16 value = 0;                  // the axis pushed this far
};

std::optional<VirtualPadStep> virtual_pad_step(std::string_view word) {
    struct Named {
        std::string_view name;
        int button, axis;
        Sint16 value;
    };
    static constexpr Named names[] = {
        {"a", SDL_CONTROLLER_BUTTON_A, -1, 0},
        {"b", SDL_CONTROLLER_BUTTON_B, -1, 0},
        {"x", SDL_CONTROLLER_BUTTON_X, -1, 0},
        {"y", SDL_CONTROLLER_BUTTON_Y, -1, 0},
        {"back", SDL_CONTROLLER_BUTTON_BACK, -1, 0},
        {"start", SDL_CONTROLLER_BUTTON_START, -1, 0},
        {"up", SDL_CONTROLLER_BUTTON_DPAD_UP, -1, 0},
        {"down", SDL_CONTROLLER_BUTTON_DPAD_DOWN, -1, 0},
        {"left", SDL_CONTROLLER_BUTTON_DPAD_LEFT, -1, 0},
        {"right", SDL_CONTROLLER_BUTTON_DPAD_RIGHT, -1, 0},
        {"stick up", -1, SDL_CONTROLLER_AXIS_LEFTY, -32767},
        {"stick down", -1, SDL_CONTROLLER_AXIS_LEFTY, 32767},
        {"stick left", -1, SDL_CONTROLLER_AXIS_LEFTX, -32767},
        {"stick right", -1, SDL_CONTROLLER_AXIS_LEFTX, 32767},
    };
    VirtualPadStep s;
    if (word.starts_with("wait ")) {
        int n = 0;
        const std::string_view digits = word.substr(5);
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        if (ec != std::errc() || end != digits.data() + digits.size() || n < 0) return std::nullopt;
        s.wait = n;
        return s;
    }
    for (const Named& n : names)
        if (n.name == word) {
            s.button = n.button;
            s.axis = n.axis;
            s.value = n.value;
            return s;
        }
    return std::nullopt;
}

std::string_view trimmed(std::string_view w) {
    while (!w.empty() && w.front() == ' ') w.remove_prefix(1);
    while (!w.empty() && w.back() == ' ') w.remove_suffix(1);
    return w;
}

// The steps of a FPS_VIRTUAL_PAD text, or none with `error` naming the bad word.
std::optional<std::vector<VirtualPadStep>> virtual_pad_script(std::string_view text, std::string& error) {
    std::vector<VirtualPadStep> steps;
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view word = trimmed(text.substr(0, comma));
        text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
        if (word.empty()) continue;
        const auto step = virtual_pad_step(word);
        if (!step) {
            error = fmt::format("FPS_VIRTUAL_PAD: unknown step '{}' (a pad button, up/down/left/right, "
                                "\"stick down\" or \"wait N\")", word);
            return std::nullopt;
        }
        steps.push_back(*step);
    }
    return steps;
}

// A button is held this many frames, then let go for as many.
constexpr int virtual_press_frames = 3;

float stick(SDL_GameController* c, SDL_GameControllerAxis a) {
    // The range is -32768 to 32767, so fully left or up comes out a hair below -1.
    return static_cast<float>(SDL_GameControllerGetAxis(c, a)) / 32767.f;
}

} // namespace

DrawSize fit_draw_size(int width, int height, int max_side) {
    max_side = std::max(max_side, 1);
    const int w = std::max(width, 1), h = std::max(height, 1);
    if (w <= max_side && h <= max_side) return {w, h, false};
    // Scaled in double: the product of two ints' worth of pixels would not fit an int.
    const double scale = static_cast<double>(max_side) / static_cast<double>(std::max(w, h));
    const auto side = [&](int s) {
        return std::clamp(static_cast<int>(std::floor(static_cast<double>(s) * scale)), 1, max_side);
    };
    return {side(w), side(h), true};
}

bool display_available() {
    // Judged from the environment alone; SDL is not asked and nothing is opened.
    return env_set("DISPLAY") || env_set("WAYLAND_DISPLAY") || env_set("SDL_VIDEODRIVER");
}

struct Window::Impl {
    Engine& engine;
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    std::unique_ptr<GlRenderer> renderer;
    bool focused = true;
    bool minimized = false;
    bool fullscreen = false;
    bool relative_mouse = false;
    bool cursor_shown = true;
    std::vector<SDL_GameController*> pads;
    // The finger that drives the UI pointer (the first one down).
    std::optional<SDL_FingerID> primary_finger;
    Uint64 last_pad_read = 0;
    // Made on first use, so runs that never open it never start it.
    std::unique_ptr<Inspector> inspector;
    Uint64 last_draw = 0;
    Uint64 frame_cap_ticks = 0; // performance-counter ticks per frame; 0: no cap
    Uint64 next_frame_at = 0;
    // FPS_VIRTUAL_PAD: the attached virtual pad and where its sequence is.
    SDL_Joystick* virtual_pad = nullptr;
    std::vector<VirtualPadStep> virtual_steps;
    std::size_t virtual_next = 0;
    int virtual_frames = 0; // frames left in the step playing
    bool virtual_held = false;

    explicit Impl(Engine& e) : engine(e) {}

    ~Impl() {
        inspector.reset();
        if (virtual_pad) {
            const SDL_JoystickID id = SDL_JoystickInstanceID(virtual_pad);
            SDL_JoystickClose(virtual_pad);
            for (int i = 0; i < SDL_NumJoysticks(); ++i)
                if (SDL_JoystickGetDeviceInstanceID(i) == id) SDL_JoystickDetachVirtual(i);
        }
        for (SDL_GameController* c : pads) SDL_GameControllerClose(c);
        renderer.reset();
        if (context) SDL_GL_DeleteContext(context);
        if (window) SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER);
    }

    // The largest side drawn at: max_window_side, or less where the driver's
    // images or viewports are smaller.
    int max_side = max_window_side;
    // The last window size found too big, so each resize says so once.
    int capped_w = 0, capped_h = 0;
    mutable int drawn_capped_w = 0, drawn_capped_h = 0;

    // The window's drawable pixels as they are.
    void window_pixels(int& w, int& h) const {
        SDL_GL_GetDrawableSize(window, &w, &h);
        if (w <= 0 || h <= 0) SDL_GetWindowSize(window, &w, &h);
    }

    // The size drawing, render targets and screenshots use: the window's
    // pixels, capped (a window resized while running can be any size).
    void drawable(int& w, int& h) const {
        window_pixels(w, h);
        const DrawSize fit = fit_draw_size(w, h, max_side);
        if (fit.capped && (w != drawn_capped_w || h != drawn_capped_h)) {
            drawn_capped_w = w;
            drawn_capped_h = h;
            engine.log().warning(fmt::format("window: {}x{} pixels is more than can be drawn; drawing at {}x{}", w, h,
                                             fit.width, fit.height));
        }
        w = fit.width;
        h = fit.height;
    }

    // A window resized past the cap is taken back to it before anything is
    // drawn into it: the driver's own images for the window are as big as
    // the window, and its rasteriser fails past the cap. True when the
    // window is within the cap and can be drawn into.
    bool cap_window_size() {
        // Window events so far, without taking them from the queue: the
        // window's size is the one the desktop has just given it.
        SDL_PumpEvents();
        int ww = 0, wh = 0;
        SDL_GetWindowSize(window, &ww, &wh);
        int dw = 0, dh = 0;
        window_pixels(dw, dh);
        // On a high-density screen a screen unit is more than one pixel: the cap is on pixels.
        const auto cap = [](int units, int pixels) {
            const double per_unit = units > 0 && pixels > units ? static_cast<double>(pixels) / units : 1.0;
            return std::max(1, static_cast<int>(static_cast<double>(max_window_side) / per_unit));
        };
        const int w = std::min(ww, cap(ww, dw)), h = std::min(wh, cap(wh, dh));
        if (w == ww && h == wh) return true;
        if (ww != capped_w || wh != capped_h) {
            capped_w = ww;
            capped_h = wh;
            engine.log().warning(
                fmt::format("window: resized to {}x{}, more than can be drawn; taken back to {}x{}", ww, wh, w, h));
        }
        SDL_SetWindowSize(window, w, h);
        return false;
    }

    // Window coordinates (top-left origin, screen units) to input pixels
    // (bottom-left origin, drawable pixels).
    vec2 to_pixels(float x, float y) const {
        int ww = 1, wh = 1, dw = 1, dh = 1;
        SDL_GetWindowSize(window, &ww, &wh);
        window_pixels(dw, dh);
        const float sx = static_cast<float>(dw) / static_cast<float>(std::max(ww, 1));
        const float sy = static_cast<float>(dh) / static_cast<float>(std::max(wh, 1));
        return {x * sx, static_cast<float>(dh) - y * sy};
    }

    // The input merges keyboard and gamepads (either holds a key) and applies the bindings.
    void set_keyboard(KeyCode k, bool down) { engine.input().set_key(k, down); }
    void set_pad(PadButton b, bool down) { engine.input().set_pad_button(b, down); }

    void set_focus(bool on) {
        // Minimising can bring both a minimised and a focus-lost event; only the first one acts.
        if (on == focused) return;
        focused = on;
        Input& in = engine.input();
        // A phone app in the background hears nothing and holds nothing.
        in.release_all();
        // The touch that drove the pointer is forgotten too, so the next finger down can take
        // over.
        primary_finger.reset();
        // While away the output is paused whatever the game asked; on return the game's own
        // listener_paused() setting is put back.
        if (auto* audio = engine.system<AudioSystem>())
            audio->output().set_listener_paused(on ? audio->listener_paused() : true);
        // A pause is the moment to write the save's journal back.
        if (!on) engine.prefs().request_checkpoint();
        engine.log().info(on ? "window: focus back, game resumed" : "window: focus lost, game paused");
    }

    void toggle_fullscreen() {
        fullscreen = !fullscreen;
        SDL_SetWindowFullscreen(window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    }

    void toggle_inspector() {
        if constexpr (gl_es) return; // the browser build has no developer inspector
        if (!inspector) inspector = std::make_unique<Inspector>(engine, window, context);
        inspector->toggle();
        // The mouse is the inspector's while it is open: let go of what the game held.
        if (inspector->visible()) engine.input().release_all();
    }

    bool inspector_open() const { return inspector && inspector->visible(); }

    void handle(const SDL_Event& ev) {
        Input& in = engine.input();
        if (ev.type == SDL_KEYDOWN && ev.key.keysym.sym == SDLK_F1 && !ev.key.repeat) {
            toggle_inspector();
            return;
        }
        if (inspector && inspector->handle(ev)) return;
        switch (ev.type) {
        case SDL_QUIT: engine.device().quit(); break;
        case SDL_WINDOWEVENT:
            switch (ev.window.event) {
            case SDL_WINDOWEVENT_CLOSE: engine.device().quit(); break;
            case SDL_WINDOWEVENT_FOCUS_LOST: set_focus(false); break;
            case SDL_WINDOWEVENT_FOCUS_GAINED: set_focus(true); break;
            case SDL_WINDOWEVENT_MINIMIZED:
            case SDL_WINDOWEVENT_HIDDEN:
                minimized = true;
                set_focus(false);
                break;
            case SDL_WINDOWEVENT_RESTORED:
            case SDL_WINDOWEVENT_SHOWN:
                minimized = false;
                break;
            default: break;
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            const bool down = ev.type == SDL_KEYDOWN;
            const SDL_Keycode k = ev.key.keysym.sym;
            if (down && !ev.key.repeat &&
                (k == SDLK_F11 || (k == SDLK_RETURN && (ev.key.keysym.mod & KMOD_ALT)))) {
                toggle_fullscreen();
                break;
            }
            if (ev.key.repeat || !focused) break;
            if (const KeyCode key = key_from_sdl(k); key != KeyCode::None) set_keyboard(key, down);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP: {
            // Touches arrive as finger events; their mouse copies would press twice.
            if (ev.button.which == SDL_TOUCH_MOUSEID || !focused) break;
            const bool down = ev.type == SDL_MOUSEBUTTONDOWN;
            if (const KeyCode key = mouse_key(ev.button.button); key != KeyCode::None) set_keyboard(key, down);
            if (ev.button.button == SDL_BUTTON_LEFT) {
                if (!relative_mouse) in.set_pointer(to_pixels(static_cast<float>(ev.button.x), static_cast<float>(ev.button.y)));
                in.set_pointer_held(down);
            }
            break;
        }
        case SDL_MOUSEMOTION:
            if (ev.motion.which == SDL_TOUCH_MOUSEID || !focused) break;
            if (!relative_mouse) in.set_pointer(to_pixels(static_cast<float>(ev.motion.x), static_cast<float>(ev.motion.y)));
            in.add_mouse_delta(static_cast<float>(ev.motion.xrel) * mouse_axis_per_pixel,
                               -static_cast<float>(ev.motion.yrel) * mouse_axis_per_pixel);
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            if (!focused) break;
            int dw = 1, dh = 1;
            window_pixels(dw, dh);
            const vec2 p{ev.tfinger.x * static_cast<float>(dw), (1.f - ev.tfinger.y) * static_cast<float>(dh)};
            const bool down = ev.type != SDL_FINGERUP;
            in.set_touch(static_cast<std::int64_t>(ev.tfinger.fingerId), p, down);
            if (ev.type == SDL_FINGERDOWN && !primary_finger) primary_finger = ev.tfinger.fingerId;
            if (primary_finger && *primary_finger == ev.tfinger.fingerId) {
                in.set_pointer(p);
                in.set_pointer_held(down);
                if (!down) primary_finger.reset();
            }
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* c = SDL_GameControllerOpen(ev.cdevice.which)) {
                pads.push_back(c);
                engine.log().info(fmt::format("gamepad connected: {}", SDL_GameControllerName(c) ? SDL_GameControllerName(c) : "unnamed"));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            for (auto it = pads.begin(); it != pads.end(); ++it)
                if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == ev.cdevice.which) {
                    SDL_GameControllerClose(*it);
                    pads.erase(it);
                    engine.log().info("gamepad disconnected");
                    break;
                }
            break;
        default: break;
        }
    }

    // Sticks, triggers and buttons of every pad, read once per frame.
    void read_pads() {
        const Uint64 now = SDL_GetTicks64();
        // Seconds since the last read, 0 the first time and at most 0.1, so a stall does not swing
        // the view far in one step.
        const float dt = last_pad_read ? std::min(static_cast<float>(now - last_pad_read) / 1000.f, 0.1f) : 0.f;
        last_pad_read = now;
        // Comes after the time stamp, so time spent out of focus is not counted when focus
        // returns.
        if (!focused) return;
        bool w = false, a = false, s = false, d = false, fire = false, aim = false;
        std::array<bool, std::size(pad_buttons)> buttons{};
        vec2 look{0.f};
        for (SDL_GameController* c : pads) {
            const float lx = stick(c, SDL_CONTROLLER_AXIS_LEFTX), ly = stick(c, SDL_CONTROLLER_AXIS_LEFTY);
            d = d || lx > stick_dead_zone;
            a = a || lx < -stick_dead_zone;
            // SDL's stick y grows downwards, so a positive value is down; the look below flips it
            // for the same reason.
            s = s || ly > stick_dead_zone;
            w = w || ly < -stick_dead_zone;
            const float rx = stick(c, SDL_CONTROLLER_AXIS_RIGHTX), ry = stick(c, SDL_CONTROLLER_AXIS_RIGHTY);
            // The dead zone is a circle here: (0.2,0.2) has length 0.28 and counts though neither
            // axis passes 0.25 alone. Several pads add up.
            if (std::hypot(rx, ry) > stick_dead_zone) look += vec2{rx, -ry};
            fire = fire || stick(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT) > trigger_threshold;
            aim = aim || stick(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT) > trigger_threshold;
            for (std::size_t i = 0; i < std::size(pad_buttons); ++i)
                buttons[i] = buttons[i] || SDL_GameControllerGetButton(c, pad_buttons[i].button);
        }
        // Set on each read, pressed or not, since a false is what releases the button. The flags
        // join all pads, so a button stays down while any pad holds it.
        set_pad(PadButton::LeftStickUp, w);
        set_pad(PadButton::LeftStickLeft, a);
        set_pad(PadButton::LeftStickDown, s);
        set_pad(PadButton::LeftStickRight, d);
        set_pad(PadButton::RightTrigger, fire);
        set_pad(PadButton::LeftTrigger, aim);
        for (std::size_t i = 0; i < std::size(pad_buttons); ++i) set_pad(pad_buttons[i].pad, buttons[i]);
        // Scaled by time so the turn rate does not hang on the frame rate: a full push for 0.016 s
        // adds 0.96.
        if (look != vec2{0.f}) engine.input().add_pad_look(look * (stick_look_per_second * dt));
    }

    void attach_virtual_pad(const char* script) {
        std::string error;
        auto steps = virtual_pad_script(script, error);
        if (!steps) {
            engine.log().error(error);
            return;
        }
        const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                    SDL_CONTROLLER_BUTTON_MAX, 0);
        virtual_pad = index < 0 ? nullptr : SDL_JoystickOpen(index);
        if (!virtual_pad) {
            engine.log().error(fmt::format("FPS_VIRTUAL_PAD: no virtual gamepad: {}", SDL_GetError()));
            return;
        }
        // The triggers rest fully released, as a real pad's do.
        SDL_JoystickSetVirtualAxis(virtual_pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32768);
        SDL_JoystickSetVirtualAxis(virtual_pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32768);
        virtual_steps = std::move(*steps);
        engine.log().info(fmt::format("virtual pad: {} steps", virtual_steps.size()));
    }

    // One frame of the virtual pad's sequence; SDL sees it at the next event poll.
    void play_virtual_pad() {
        if (!virtual_pad) return;
        if (virtual_frames > 0) {
            --virtual_frames;
            return;
        }
        if (virtual_held) {
            const VirtualPadStep& s = virtual_steps[virtual_next - 1];
            if (s.button >= 0) SDL_JoystickSetVirtualButton(virtual_pad, s.button, 0);
            if (s.axis >= 0) SDL_JoystickSetVirtualAxis(virtual_pad, s.axis, 0);
            virtual_held = false;
            virtual_frames = virtual_press_frames;
            return;
        }
        if (virtual_next >= virtual_steps.size()) return;
        const VirtualPadStep& s = virtual_steps[virtual_next++];
        if (s.button < 0 && s.axis < 0) {
            virtual_frames = s.wait;
            return;
        }
        engine.log().info(fmt::format("virtual pad: step {}", virtual_next));
        if (s.button >= 0) SDL_JoystickSetVirtualButton(virtual_pad, s.button, 1);
        if (s.axis >= 0) SDL_JoystickSetVirtualAxis(virtual_pad, s.axis, s.value);
        virtual_held = true;
        virtual_frames = virtual_press_frames;
    }

    void pump() {
        SDL_Event ev;
        while (SDL_PollEvent(&ev)) handle(ev);
        if (!pads.empty()) read_pads();
        play_virtual_pad();
        // The game's cursor wishes, applied between frames.
        const Input& in = engine.input();
        const bool want_relative = engine.cursor_captured() && focused && !inspector_open();
        if (want_relative != relative_mouse) {
            relative_mouse = want_relative;
            SDL_SetRelativeMouseMode(want_relative ? SDL_TRUE : SDL_FALSE);
        }
        const bool want_shown = in.cursor_visible() && !relative_mouse;
        if (want_shown != cursor_shown) {
            cursor_shown = want_shown;
            SDL_ShowCursor(want_shown ? SDL_ENABLE : SDL_DISABLE);
        }
    }
};

Window::Window(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

std::unique_ptr<Window> Window::open(Engine& engine, const WindowOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_GAMECONTROLLER) != 0) {
        error = fmt::format("cannot open a window: {}", SDL_GetError());
        return nullptr;
    }
    auto impl = std::make_unique<Impl>(engine);
    // Touches arrive as finger events; the mouse copies SDL makes of them are
    // dropped (SDL_TOUCH_MOUSEID) and mouse clicks are not turned into touches.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // Desktop: OpenGL 3.3 core. Browser: OpenGL ES 3.0, which is WebGL2.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, gl_es ? 0 : 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, gl_es ? SDL_GL_CONTEXT_PROFILE_ES : SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0); // drawing goes to the renderer's own images
    Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    options.width, options.height, flags);
    if (!impl->window) {
        error = fmt::format("cannot open a {}x{} window: {}", options.width, options.height, SDL_GetError());
        return nullptr;
    }
    impl->fullscreen = options.fullscreen;
    impl->context = SDL_GL_CreateContext(impl->window);
    if (!impl->context) {
        error = fmt::format("cannot get OpenGL 3.3: {}", SDL_GetError());
        return nullptr;
    }
    SDL_GL_MakeCurrent(impl->window, impl->context);
#ifndef __EMSCRIPTEN__
    if (epoxy_gl_version() < 33) {
        error = fmt::format("OpenGL 3.3 is needed; this driver gives {}.{}", epoxy_gl_version() / 10,
                            epoxy_gl_version() % 10);
        return nullptr;
    }
#endif
    // Vsync is a wish: some drivers (offscreen) have none.
    SDL_GL_SetSwapInterval(options.vsync ? 1 : 0);
    // A desktop that honours it never offers a bigger window; one that does not is capped on resize.
    SDL_SetWindowMaximumSize(impl->window, max_window_side, max_window_side);
    GLint limits[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &limits[0]);
    glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &limits[1]);
    glGetIntegerv(GL_MAX_VIEWPORT_DIMS, &limits[2]);
    for (GLint l : limits)
        if (l > 0) impl->max_side = std::min(impl->max_side, static_cast<int>(l));
    impl->renderer = std::make_unique<GlRenderer>(engine);
    engine.log().info(fmt::format("window: {}x{} on {} ({})", options.width, options.height,
                                  SDL_GetCurrentVideoDriver(),
                                  reinterpret_cast<const char*>(glGetString(GL_RENDERER))));
    // A developer's and the window tests' stand-in for a real pad; players never set it.
    if (const char* script = std::getenv("FPS_VIRTUAL_PAD"); script && *script) impl->attach_virtual_pad(script);
    std::unique_ptr<Window> w(new Window(std::move(impl)));
    if (auto* rs = engine.system<RenderSystem>()) rs->set_backend(w.get());
    return w;
}

Window::~Window() {
    // Lets go only if this window is still the backend, so one set later is kept. It runs before
    // impl_ is destroyed, so the renderer is still whole.
    if (auto* rs = impl_->engine.system<RenderSystem>(); rs && rs->backend() == this) rs->set_backend(nullptr);
}

void Window::draw() {
    if (!impl_->cap_window_size()) {
        // Not drawn this frame: the window is on its way back under the cap.
        impl_->pump();
        return;
    }
    int w = 0, h = 0;
    impl_->drawable(w, h);
    impl_->renderer->draw_frame(w, h);
    impl_->renderer->show(w, h);
    const Uint64 now_draw = SDL_GetPerformanceCounter();
    const float frame_ms = impl_->last_draw ? static_cast<float>(now_draw - impl_->last_draw) * 1000.f /
                                                  static_cast<float>(SDL_GetPerformanceFrequency())
                                            : 0.f;
    impl_->last_draw = now_draw;
    if (frame_ms > 0.f)
        if (auto* rs = impl_->engine.system<RenderSystem>()) rs->note_frame_time(frame_ms);
    if (impl_->inspector_open()) {
        glViewport(0, 0, w, h);
        impl_->inspector->draw(frame_ms, impl_->engine.phase_times().render);
    }
    SDL_GL_SwapWindow(impl_->window);
    if (impl_->frame_cap_ticks) {
        const Uint64 now = SDL_GetPerformanceCounter();
        Uint64& next = impl_->next_frame_at;
        next = next ? next + impl_->frame_cap_ticks : now + impl_->frame_cap_ticks;
        // After a stall carry on from now instead of racing to catch up.
        if (now > next + impl_->frame_cap_ticks) next = now;
        if (next > now)
            SDL_Delay(static_cast<Uint32>((next - now) * 1000 / SDL_GetPerformanceFrequency()));
    }
    impl_->pump();
}

void Window::finish() { glFinish(); }

const RenderStats& Window::render_stats() const { return impl_->renderer->stats(); }

bool Window::inspector_visible() const { return impl_->inspector_open(); }

void Window::set_inspector_visible(bool on) {
    // Turning it off before it was first used does nothing and builds nothing.
    if (on != impl_->inspector_open()) impl_->toggle_inspector();
}

void Window::set_frame_cap(int fps) {
    // Whole ticks: at 1000000000 per second, 60 fps gives 16666666. Zero or a negative fps lifts
    // the cap.
    impl_->frame_cap_ticks = fps > 0 ? SDL_GetPerformanceFrequency() / static_cast<Uint64>(fps) : 0;
    impl_->next_frame_at = 0;
}

bool Window::save_screenshot(const std::filesystem::path& file, std::string& error) {
    std::vector<std::uint8_t> rgba;
    int w = 0, h = 0;
    // Asks the renderer for its frame; when there is none, it returns before a file is written.
    if (!capture(rgba, w, h)) {
        error = fmt::format("{}: no frame has been drawn yet", file.string());
        return false;
    }
    return write_png(file.string(), rgba, w, h, error);
}

bool Window::capture(std::vector<std::uint8_t>& rgba, int& width, int& height) const {
    return impl_->renderer->read_frame(rgba, width, height);
}

void Window::pump_events() { impl_->pump(); }
bool Window::minimized() const { return impl_->minimized; }
bool Window::focused() const { return impl_->focused; }
int Window::drawable_width() const {
    int w = 0, h = 0;
    impl_->drawable(w, h);
    return w;
}
int Window::drawable_height() const {
    int w = 0, h = 0;
    impl_->drawable(w, h);
    return h;
}
void Window::set_fullscreen(bool on) {
    // Compared first because Impl only has a toggle.
    if (on != impl_->fullscreen) impl_->toggle_fullscreen();
}
bool Window::fullscreen() const { return impl_->fullscreen; }

} // namespace engine
