#pragma once
// Engine: the runtime of one game and the composition root. It makes the
// services of the areas above the core (input, device, preferences,
// scenes) and one of each registered system, and runs the frame in this
// order:
//   0. input latched; pending start-ups; systems' begin_frame (UI pointer routing)
//   1. start-up of components that have not started (again before 2, 3, 6)
//   2. physics steps: physics-step hooks, simulation, collision hooks
//   3. frame hooks, then systems' frame work (crowds)
//   4. timed sequences that are due
//   5. animation pass
//   6. after-frame hooks
//   7. rendering
//   8. end of frame: pending destroys, a pending scene load, preference flush
// The objects, their lifecycle and the core's services are the Runtime's
// (platform/core/runtime.h); game code sees them all through Engine.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/runtime.h"
#include "platform/device/device.h"
#include "platform/input/input.h"

namespace engine {

class PreferenceStore;
class SceneManager;

// Milliseconds each part of the last frame took (wall clock), for the
// developer tools' frame-time graph.
struct PhaseTimes {
    float input = 0.f, physics = 0.f, frame = 0.f, sequences = 0.f, animation = 0.f, after_frame = 0.f,
          render = 0.f, end = 0.f;
};

struct EngineConfig {
    // Preference database; ":memory:" keeps nothing.
    std::string prefs_path = ":memory:";
    // Random seed; none means one from the clock.
    std::optional<std::uint64_t> seed;
    std::filesystem::path assets_root = FPS_ASSETS_DIR;
    bool log_echo = true;
    // Start addresses in the desktop opener (off in tests and headless runs).
    bool open_urls = false;
};

class Engine final : public Runtime {
public:
    explicit Engine(EngineConfig config = {});
    ~Engine() override;

    // The cursor is held by the game (the mouse's motion turns the view and
    // the pointer reaches no UI): the game locked it and game time runs. A
    // pause, an end panel or an advert sets the pointer free.
    bool cursor_captured() const { return input_.cursor_locked() && time_.running(); }
    const EngineConfig& config() const { return config_; }

    // ---- the frame ------------------------------------------------------------
    // Runs one frame of `real_seconds` wall time.
    void step(float real_seconds);
    const PhaseTimes& phase_times() const { return phase_times_; }
    void run_frames(int frames, float real_seconds) {
        for (int i = 0; i < frames; ++i) step(real_seconds);
    }

    void notify_scene_loaded() override;

private:
    void end_frame();

    EngineConfig config_;
    Input input_;
    Device device_;
    std::unique_ptr<PreferenceStore> prefs_;
    std::unique_ptr<SceneManager> scenes_;
    PhaseTimes phase_times_;
};

} // namespace engine
