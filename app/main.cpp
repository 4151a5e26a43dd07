// The game executable. There is no window yet, so every run is headless:
// either a scenario drives it and gives a verdict, or it plays from the
// first scene until --frames, until the game quits or until Ctrl-C.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/prefs/data_location.h"
#include "platform/scenario/app_options.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"
#include "platform/scene/scene_manager.h"

namespace {

constexpr float frame_seconds = 1.f / 60.f;

// Ctrl-C ends the frame loop so the engine shuts down normally and the
// preference store flushes, instead of dying mid-write.
volatile std::sig_atomic_t stop_signal = 0;
extern "C" void on_stop_signal(int sig) { stop_signal = sig; }

int usage_error(const std::string& message) {
    std::fprintf(stderr, "fps: %s\n", message.c_str());
    return 2;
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
    if (o.scene) {
        sc.inline_scene.reset();
        sc.scene = *o.scene;
        sc.scene_is_file = std::filesystem::path(sc.scene).extension() == ".json";
    }
    // Scenarios must repeat exactly: no saved state unless asked for.
    config.prefs_path = o.prefs_path ? engine::resolve_preferences_path(o.prefs_path) : ":memory:";
    config.seed = sc.seed;
    engine::Engine e(config);
    if (sc.scene.empty() && !sc.inline_scene) {
        sc.scene = e.scenes().first_scene();
        if (sc.scene.empty())
            return usage_error(fmt::format("{}: names no scene and {} has no scene index", sc.file,
                                           config.assets_root.string()));
    }
    engine::ScenarioLimits limits;
    limits.max_frames = o.frames;
    const engine::ScenarioVerdict v = engine::run_scenario(e, sc, std::cout, limits);
    (v.exit_code == 2 ? std::cerr : std::cout) << v.line << std::endl;
    return v.exit_code;
}

int play(const engine::AppOptions& o, engine::EngineConfig config) {
    config.prefs_path = engine::resolve_preferences_path(o.prefs_path);
    engine::Engine e(config);
    e.device().set_internet_reachable(!o.offline);
    const std::string start = o.scene ? *o.scene : e.scenes().first_scene();
    if (start.empty())
        return usage_error(fmt::format("no start scene: {} has no scene index", config.assets_root.string()));
    const bool is_file = std::filesystem::path(start).extension() == ".json";
    if (is_file ? !std::filesystem::is_regular_file(start) : e.scenes().scene_file(start).empty())
        return usage_error(is_file ? fmt::format("no scene file '{}'", start)
                                   : fmt::format("no scene named '{}' in the scene index", start));
    // A scene that does not load says why in the engine log.
    if (!e.scenes().load_now(start)) return 2;
    std::signal(SIGINT, on_stop_signal);
    std::signal(SIGTERM, on_stop_signal);
    // With --frames the run is a test: as fast as it goes. Without, it is
    // played: frames keep to the wall clock instead of spinning a core.
    const auto frame_length = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(frame_seconds));
    auto next_frame = std::chrono::steady_clock::now();
    for (std::int64_t frame = 0; !o.frames || frame < *o.frames; ++frame) {
        if (e.device().quit_requested() || stop_signal) break;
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
    return stop_signal ? 128 + stop_signal : 0;
}

int run(int argc, char** argv) {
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
    config.open_urls = false; // headless: record addresses, never open a browser
    if (o.assets) {
        std::error_code ec;
        if (!std::filesystem::is_directory(*o.assets, ec))
            return usage_error(fmt::format("--assets {}: no such folder", *o.assets));
        config.assets_root = *o.assets;
    }

    return o.scenario ? run_scenario_file(o, config) : play(o, config);
}

} // namespace

int main(int argc, char** argv) {
    try {
        return run(argc, argv);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fps: internal error: %s\n", e.what());
    } catch (...) {
        std::fprintf(stderr, "fps: internal error\n");
    }
    return 1;
}
