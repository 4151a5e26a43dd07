// The game in a browser page. The same engine and scenes as the desktop
// program; what differs is the frame loop (the browser's animation frame
// calls one engine step, instead of a loop that owns the thread), where the
// save lives (a folder the page keeps in the browser's storage, web/pre.js),
// and the page's own life: a hidden page is paused and its save written out.
#include <emscripten.h>
#include <emscripten/html5.h>
#include <GLES3/gl3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/scene/field_json.h"
#include "platform/ui/rect_transform.h"
#include "platform/navigation/navigation_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "packages/touch/touch_input.h"
#include "platform/window/window.h"

namespace {

// The folder web/pre.js mounts on the browser's storage before main runs.
constexpr const char* save_path = "/save/preferences.db";
// A frame after the page was away (a hidden tab, a stall) counts as this much.
constexpr double longest_frame_seconds = 0.1;

struct Game {
    std::unique_ptr<engine::Engine> engine;
    std::unique_ptr<engine::Window> window;
    double last_ms = 0;
    bool hidden = false;
    bool stopped = false;
    // ?bench=N: every frame is 1/60 s and the N frames after a warm-up are
    // timed (the engine step with its drawing, until the GPU has drawn it),
    // as bench/web_frames_bench times the desktop's.
    int bench_frames = 0;
    long frames = 0; // engine steps so far
    int frames_run = 0;
    double bench_ms = 0;
};

Game* game = nullptr;

// Touch play when the page's main pointer is a finger (a phone, a tablet);
// the page's address can say otherwise (?touch=1 or ?touch=0).
EM_JS(int, page_wants_touch, (), {
    var q = new URLSearchParams(window.location.search).get('touch');
    if (q === '1') return 1;
    if (q === '0') return 0;
    return (window.matchMedia && window.matchMedia('(pointer: coarse)').matches) ? 1 : 0;
});

// One option of the page's address (?scene=NAME&bench=N), "" when absent;
// the returned text is the caller's to free.
EM_JS(char*, page_option, (const char* name), {
    var v = new URLSearchParams(window.location.search).get(UTF8ToString(name));
    return v === null ? 0 : allocateUTF8(v);
});

std::string option(const char* name) {
    char* v = page_option(name);
    if (!v) return {};
    std::string s(v);
    std::free(v);
    return s;
}

// Frames left to settle (shaders compiled, caches filled) before timing.
constexpr int bench_warm_up = 30;

// The size of the page's canvas in CSS pixels (the window's screen units).
EM_JS(int, page_width, (), { return Math.max(1, Math.round(window.innerWidth)); });
EM_JS(int, page_height, (), { return Math.max(1, Math.round(window.innerHeight)); });
// Tells the page the game has ended (the page says so instead of a frozen picture).
EM_JS(void, page_game_ended, (int code), {
    if (Module.fpsEnded) Module.fpsEnded(code);
});

void stop(int code) {
    if (!game || game->stopped) return;
    game->stopped = true;
    game->engine->prefs().save();
    emscripten_cancel_main_loop();
    page_game_ended(code);
}

void frame() {
    if (!game || game->stopped) return;
    engine::Engine& e = *game->engine;
    if (e.device().quit_requested() || e.stop_request().requested()) {
        stop(0);
        return;
    }
    const double now = emscripten_get_now();
    double dt = game->last_ms > 0 ? std::min((now - game->last_ms) / 1000.0, longest_frame_seconds) : 1.0 / 60.0;
    game->last_ms = now;
    if (game->bench_frames) dt = 1.0 / 60.0;
    try {
        e.step(static_cast<float>(dt));
        ++game->frames;
        if (game->bench_frames) {
            // WebGL's finish does not wait; reading a pixel back does, for
            // everything drawn before it.
            GLubyte pixel[4];
            glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
            glReadPixels(0, 0, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
            const int n = ++game->frames_run - bench_warm_up;
            if (n > 0) game->bench_ms += emscripten_get_now() - now;
            if (n == game->bench_frames)
                e.log().info(fmt::format("bench: {} frames of '{}' at {}x{}: {:.2f} ms a frame", n,
                                         e.scenes().current_scene(), game->window->drawable_width(),
                                         game->window->drawable_height(), game->bench_ms / n));
        }
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "fps: internal error: %s\n", ex.what());
        stop(1);
    }
}

int start() {
    if (const std::string dup = engine::Registry::global().duplicate_error(); !dup.empty()) {
        std::fprintf(stderr, "fps: %s\n", dup.c_str());
        return 2;
    }
    engine::EngineConfig config;
    config.prefs_path = save_path;
    config.log_echo = true;
    config.open_urls = true; // a player's page: addresses open in a new tab
    game = new Game;
    game->engine = std::make_unique<engine::Engine>(config);
    engine::Engine& e = *game->engine;
    if (auto* touch = e.system<engine::TouchInputSystem>(); touch && page_wants_touch()) touch->touch_play = true;
    // No threads in the page: a level's navigation mesh is built in its load.
    if (auto* nav = e.system<engine::NavigationWorld>()) nav->set_build_in_background(false);

    engine::WindowOptions wo;
    wo.width = page_width();
    wo.height = page_height();
    std::string error;
    game->window = engine::Window::open(e, wo, error);
    if (!game->window) {
        std::fprintf(stderr, "fps: %s\n", error.c_str());
        return 2;
    }
    // Browsers start sound only after a tap or a key: the page resumes it then.
    e.system<engine::AudioSystem>()->use_sound_device();

    // ?scene=NAME starts there, as the desktop's --scene does.
    const std::string asked = option("scene");
    if (!asked.empty() && e.scenes().scene_file(asked).empty()) {
        std::fprintf(stderr, "fps: no scene named '%s' in the scene index\n", asked.c_str());
        return 2;
    }
    const std::string first = asked.empty() ? e.scenes().first_scene() : asked;
    if (const std::string b = option("bench"); !b.empty()) {
        game->bench_frames = std::atoi(b.c_str());
        if (game->bench_frames <= 0 || game->bench_frames > 100000) {
            std::fprintf(stderr, "fps: bench=%s: not a number of frames (1 to 100000)\n", b.c_str());
            return 2;
        }
    }
    if (first.empty()) {
        std::fprintf(stderr, "fps: no start scene in the packed assets\n");
        return 2;
    }
    if (!e.scenes().load_now(first)) return 2; // the log has said why
    emscripten_set_main_loop(frame, 0, 0);
    return 0;
}

} // namespace

extern "C" {

// The page was hidden (another tab, the phone's home screen) or is being
// closed: the save is written out and copied now, since a hidden page gets
// no more animation frames and a closed one none at all; sound stops.
EMSCRIPTEN_KEEPALIVE void fps_page_hidden() {
    if (!game || !game->engine || game->hidden) return;
    game->hidden = true;
    engine::Engine& e = *game->engine;
    e.input().release_all();
    if (auto* audio = e.system<engine::AudioSystem>()) audio->output().set_listener_paused(true);
    e.prefs().save();
    e.log().info("page: hidden, game paused and progress saved");
}

// Back in view: frames run again from now, not from when it was hidden.
EMSCRIPTEN_KEEPALIVE void fps_page_shown() {
    if (!game || !game->engine || !game->hidden) return;
    game->hidden = false;
    game->last_ms = 0;
    engine::Engine& e = *game->engine;
    if (auto* audio = e.system<engine::AudioSystem>()) audio->output().set_listener_paused(audio->listener_paused());
    e.log().info("page: shown, game resumed");
}

// ---- probes for the browser test ---------------------------------------------
// What the browser test reads of the running game, as JSON text ("null" when
// there is no such thing): the test plays by real touches and keys, and only
// looks with these.

std::string probe_text;

const char* probe_out(const nlohmann::json& j) {
    probe_text = j.dump();
    return probe_text.c_str();
}

// Engine frames stepped so far: the test holds a touch for whole frames.
EMSCRIPTEN_KEEPALIVE const char* fps_probe_frames() {
    if (!game) return probe_out(nullptr);
    return probe_out(game->frames);
}

EMSCRIPTEN_KEEPALIVE const char* fps_probe_scene() {
    if (!game || !game->engine) return probe_out(nullptr);
    return probe_out(game->engine->scenes().current_scene());
}

// An active UI element's rectangle in the page's CSS pixels, top left origin:
// where a finger has to land on it.
EMSCRIPTEN_KEEPALIVE const char* fps_probe_rect(const char* path) {
    if (!game || !game->window) return probe_out(nullptr);
    engine::GameObject* o = game->engine->find_path(path);
    const engine::RectTransform* rt = o && o->active_in_hierarchy() ? o->get_component<engine::RectTransform>() : nullptr;
    if (!rt) return probe_out(nullptr);
    double css_w = 0, css_h = 0;
    emscripten_get_element_css_size("#canvas", &css_w, &css_h);
    const double dw = game->window->drawable_width(), dh = game->window->drawable_height();
    if (css_w <= 0 || css_h <= 0 || dw <= 0 || dh <= 0) return probe_out(nullptr);
    const engine::ScreenRect r = rt->screen_rect();
    const double sx = css_w / dw, sy = css_h / dh;
    return probe_out({{"x", r.min.x * sx}, {"y", (dh - r.max().y) * sy}, {"w", r.size.x * sx}, {"h", r.size.y * sy}});
}

// A registered field of a component on the object at `path`.
EMSCRIPTEN_KEEPALIVE const char* fps_probe_field(const char* path, const char* component, const char* field) {
    if (!game || !game->engine) return probe_out(nullptr);
    engine::GameObject* o = game->engine->find_path(path);
    const engine::ComponentType* type = engine::Registry::global().find(component);
    const engine::FieldInfo* f = type ? type->field(field) : nullptr;
    if (!o || !f) return probe_out(nullptr);
    for (const auto& c : o->components())
        if (c->alive() && type->is_instance(*c)) return probe_out(engine::field_to_json(*f, f->address(*c)));
    return probe_out(nullptr);
}

// A saved preference, as the store holds it now.
EMSCRIPTEN_KEEPALIVE const char* fps_probe_pref(const char* key) {
    if (!game || !game->engine) return probe_out(nullptr);
    engine::PreferenceStore& p = game->engine->prefs();
    switch (p.type_of(key)) {
    case engine::PreferenceStore::ValueType::integer: return probe_out(p.get_int(key));
    case engine::PreferenceStore::ValueType::number: return probe_out(p.get_float(key));
    case engine::PreferenceStore::ValueType::text: return probe_out(p.get_string(key));
    default: return probe_out(nullptr);
    }
}

} // extern "C"

int main() {
    try {
        const int code = start();
        if (code != 0) page_game_ended(code);
        return code;
    } catch (const std::exception& ex) {
        std::fprintf(stderr, "fps: internal error: %s\n", ex.what());
    } catch (...) {
        std::fprintf(stderr, "fps: internal error\n");
    }
    page_game_ended(1);
    return 1;
}
