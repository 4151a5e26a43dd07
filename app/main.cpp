// The game executable. With a display (or --screenshot, through SDL's
// offscreen driver) it opens the window; with --headless or no display it
// runs the same scenes without window or sound. Either way a scenario can
// drive it and give a verdict, or it plays from the first scene until
// --frames, until the game quits or until Ctrl-C.
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/core/stop_request.h"
#include "platform/navigation/navigation_world.h"
#include "platform/prefs/data_location.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_system.h"
#include "app/app_options.h"
#include "bot/bot_run.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"
#include "packages/touch/touch_input.h"
#include "platform/scene/scene_manager.h"
#include "platform/window/window.h"

namespace {

constexpr float frame_seconds = 1.f / 60.f;

// Ctrl-C, SIGTERM and SIGHUP set the process's stop request (platform/core/
// stop_request.h): a long load ends early, the frame loop ends, and the
// engine shuts down normally with the preference store flushed, instead of
// dying mid-write.
int stop_signal() { return engine::process_stop_signal(); }

// The end of a run stopped by a signal: the save made durable, one line,
// and the shell's exit code for the signal (128 + its number).
int stopped(engine::Engine& e) {
    const bool saved = e.prefs().save();
    e.log().info(fmt::format("Stopping: {} received; {}", engine::stop_signal_name(stop_signal()),
                             saved ? "progress saved" : "progress could not be saved (see above)"));
    return 128 + stop_signal();
}

int usage_error(const std::string& message) {
    std::fprintf(stderr, "fps: %s\n", message.c_str());
    return 2;
}

// The window for this run, or null for a headless one. `failed` is set
// when a window was needed (a screenshot) and could not open.
std::unique_ptr<engine::Window> open_window(const engine::AppOptions& o, engine::Engine& e, bool& failed) {
    failed = false;
    if (o.headless) return nullptr;
    if (!engine::display_available() && !o.screenshot) {
        std::fprintf(stderr, "fps: no display found; running headless\n");
        return nullptr;
    }
    engine::WindowOptions wo;
    wo.width = o.window_width;
    wo.height = o.window_height;
    wo.fullscreen = o.fullscreen;
    std::string error;
    auto w = engine::Window::open(e, wo, error);
    if (w && o.fps_cap) w->set_frame_cap(*o.fps_cap);
    if (!w) {
        failed = o.screenshot.has_value();
        std::fprintf(stderr, "fps: %s%s\n", error.c_str(), failed ? "" : "; running headless");
    } else if (!o.screenshot) {
        // Played in a window: sound goes to the device (silent with one line
        // when there is none). Screenshot runs stay on the recorder.
        e.system<engine::AudioSystem>()->use_sound_device();
    }
    return w;
}

// Writes --screenshot after the run; the exit code to use.
int take_screenshot(const engine::AppOptions& o, engine::Engine& e, int exit_code) {
    if (!o.screenshot) return exit_code;
    std::string error;
    if (!e.system<engine::RenderSystem>()->save_screenshot(*o.screenshot, error)) {
        std::fprintf(stderr, "fps: %s\n", error.c_str());
        return 2;
    }
    std::fprintf(stderr, "fps: screenshot written to %s\n", o.screenshot->c_str());
    return exit_code;
}

int run_scenario_file(const engine::AppOptions& o, engine::EngineConfig config) {
    engine::ScenarioParse parsed = engine::load_scenario_file(*o.scenario);
    if (!parsed.ok) {
        // Already "file: /json/path: problem".
        std::fprintf(stderr, "%s\n", parsed.error.c_str());
        return 2;
    }
    engine::Scenario& sc = parsed.scenario;
    // The command line overrides the scenario's own settings.
    if (o.seed) sc.seed = *o.seed;
    if (o.offline) sc.online = false;
    if (o.touch) sc.touch_play = true;
    if (o.scene) {
        sc.inline_scene.reset();
        sc.scene = *o.scene;
        sc.scene_is_file = std::filesystem::path(sc.scene).extension() == ".json";
    }
    // Scenarios must repeat exactly: no saved state unless asked for.
    config.prefs_path = o.prefs_path ? engine::resolve_preferences_path(o.prefs_path) : ":memory:";
    config.seed = sc.seed;
    engine::Engine e(config);
    // One copy of the game per save; the store has said so in the log.
    if (e.prefs().locked_by_other_copy()) return 2;
    bool window_failed = false;
    auto window = open_window(o, e, window_failed);
    if (window_failed) return 2;
    if (sc.scene.empty() && !sc.inline_scene) {
        sc.scene = e.scenes().first_scene();
        // A broken index has said why in the log.
        if (sc.scene.empty() && !e.scenes().index_error().empty()) return 2;
        if (sc.scene.empty())
            return usage_error(fmt::format("{}: names no scene and {} has no scene index", sc.file,
                                           config.assets_root.string()));
    }
    engine::ScenarioLimits limits;
    limits.max_frames = o.frames;
    const engine::ScenarioVerdict v = engine::run_scenario(e, sc, std::cout, limits);
    // Stopped from outside: no verdict, the steps did not all run.
    if (stop_signal()) return stopped(e);
    (v.exit_code == 2 ? std::cerr : std::cout) << v.line << std::endl;
    return v.exit_code == 2 ? 2 : take_screenshot(o, e, v.exit_code);
}

// The played loop: real time drives each frame (the engine clamps a long
// one, so the physics catch-up stays bounded), vsync paces it, --fps-cap
// caps it (in the window's drawing). With --frames every frame is 1/60 s,
// so screenshots repeat.
int play_in_window(const engine::AppOptions& o, engine::Engine& e, engine::Window& window) {
    using clock = std::chrono::steady_clock;
    const std::int64_t frames = o.frames ? *o.frames : (o.screenshot ? 1 : 0);
    auto last = clock::now();
    for (std::int64_t frame = 0; !frames || frame < frames;) {
        if (e.device().quit_requested() || stop_signal()) break;
        if (window.minimized() && !frames) {
            // Like a phone app in the background: nothing runs until it is back.
            window.pump_events();
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            last = clock::now();
            continue;
        }
        const auto now = clock::now();
        const float dt = frames ? frame_seconds : std::chrono::duration<float>(now - last).count();
        last = now;
        e.step(dt);
        ++frame;
    }
    if (stop_signal()) return stopped(e);
    // Closing the window is a normal quit: the progress is kept.
    e.prefs().save();
    // A scene that failed to load left the last one running; the run still
    // says it went wrong (the log has named the file and the place).
    return e.scenes().failed_loads() > 0 ? 2 : 0;
}

int play(const engine::AppOptions& o, engine::EngineConfig config) {
    config.prefs_path = engine::resolve_preferences_path(o.prefs_path);
    engine::Engine e(config);
    // One copy of the game per save; the store has said so in the log.
    if (e.prefs().locked_by_other_copy()) return 2;
    e.device().set_internet_reachable(!o.offline);
    if (o.touch)
        if (auto* touch = e.system<engine::TouchInputSystem>()) touch->touch_play = true;
    const std::string start = o.scene ? *o.scene : e.scenes().first_scene();
    if (start.empty() && !e.scenes().index_error().empty()) return 2; // the log has said why
    if (start.empty())
        return usage_error(fmt::format("no start scene: {} has no scene index", config.assets_root.string()));
    const bool is_file = std::filesystem::path(start).extension() == ".json";
    // A file that is there but is no regular file (a FIFO, a folder) is refused by the load, with its own line.
    if (is_file ? !std::filesystem::exists(start) : e.scenes().scene_file(start).empty())
        return usage_error(is_file ? fmt::format("no scene file '{}'", start)
                                   : fmt::format("no scene named '{}' in the scene index", start));
    bool window_failed = false;
    auto window = open_window(o, e, window_failed);
    if (window_failed) return 2;
    // Played in a window: a first run picks its quality level from its first
    // seconds. Test runs (--frames, --screenshot, the bot) keep the shipped level.
    if (window && !o.frames && !o.screenshot && !o.bot) e.system<engine::RenderSystem>()->start_auto_quality();
    // Played, a first navigation build runs while the level plays; a run
    // with --frames is a test and waits for it in the load.
    // The bot waits for it too: it walks the mesh from the first frame.
    if (auto* nav = e.system<engine::NavigationWorld>()) nav->set_build_in_background(!o.frames && !o.bot);
    // A scene that does not load says why in the engine log. A stop
    // during it ends the load early and the run the normal way.
    if (!e.scenes().load_now(start)) {
        if (!e.scenes().last_load_stopped()) return 2;
        if (stop_signal()) return stopped(e);
        e.prefs().save();
        return 0;
    }
    if (o.bot) {
        bot::BotOptions bo;
        if (o.bot_time) bo.time_limit = *o.bot_time;
        bo.only_levels = o.bot_levels;
        if (o.seed) bo.seed = *o.seed;
        const int code = bot::run_bot(e, window != nullptr, bo, std::cout);
        if (stop_signal()) return stopped(e);
        e.prefs().save();
        return code;
    }
    if (window) {
        const int code = play_in_window(o, e, *window);
        return take_screenshot(o, e, code);
    }
    // With --frames the run is a test: as fast as it goes. Without, it is
    // played: frames keep to the wall clock instead of spinning a core.
    const auto frame_length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frame_seconds));
    auto next_frame = std::chrono::steady_clock::now();
    for (std::int64_t frame = 0; !o.frames || frame < *o.frames; ++frame) {
        if (e.device().quit_requested() || stop_signal()) break;
        e.step(frame_seconds);
        if (!o.frames) {
            next_frame += frame_length;
            // After a stall (a suspended machine, a debugger) carry on from
            // now rather than running the missed frames back to back.
            const auto now = std::chrono::steady_clock::now();
            if (now - next_frame > frame_length) next_frame = now;
            std::this_thread::sleep_until(next_frame);
        }
    }
    if (stop_signal()) return stopped(e);
    e.prefs().save();
    // A scene that failed to load left the last one running; the run still
    // says it went wrong (the log has named the file and the place).
    return e.scenes().failed_loads() > 0 ? 2 : 0;
}

int run(int argc, char** argv) {
    // A name taken by two component types (a copied .cpp, say) would load
    // scenes with whichever registered first: stop before any scene loads.
    if (const std::string dup = engine::Registry::global().duplicate_error(); !dup.empty()) return usage_error(dup);
    const engine::OptionsResult parsed = engine::parse_options(std::vector<std::string>(argv + 1, argv + argc));
    if (parsed.exit_code != 0) return usage_error(parsed.error);
    const engine::AppOptions& o = parsed.options;
    if (o.help) {
        std::cout << engine::usage_text();
        return 0;
    }

    engine::EngineConfig config;
    config.seed = o.seed;
    config.log_echo = true;
    // Only a person at a real window gets a browser; every other run records addresses.
    config.open_urls = !o.headless && !o.scenario && !o.screenshot && engine::display_available();
    if (o.assets) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*o.assets, ec))
            return usage_error(fmt::format("--assets {}: no such folder", *o.assets));
        config.assets_root = *o.assets;
    }

    return o.scenario ? run_scenario_file(o, config) : play(o, config);
}

} // namespace

// Earlier still: before the component registrations and every other
// start-up step of this executable (the loader runs these before main).
__attribute__((constructor(101))) static void install_stop_handlers_at_load() {
    engine::install_stop_signal_handlers();
}

int main(int argc, char** argv) {
    // Before anything else: a stop asked for in the first moments (a service
    // manager's SIGTERM, a closed terminal's SIGHUP) is kept and honoured by
    // the engine made later, instead of killing the process mid-write.
    engine::install_stop_signal_handlers();
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fps: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "fps: internal error\n");
    }
    return 1;
}
