#pragma once
// Runs a parsed scenario on an engine, headless, and gives the verdict.
// The first failed step ends the run. The engine log is echoed as usual;
// the runner's own lines (print, read_field, the verdict) go to `out`.
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/scenario/scenario.h"

namespace engine {

class Engine;

struct ScenarioVerdict {
    // 0 passed, 1 a step failed, 2 the scenario could not be set up (its
    // start scene does not load).
    int exit_code = 0;
    std::string line;        // "scenario PASSED: file (N steps, M expectations)"
    std::size_t steps_run = 0;
    std::size_t expectations_checked = 0;
};

struct ScenarioLimits {
    // Frames the whole run may take (none: no limit).
    std::optional<std::int64_t> max_frames;
    // Frames in a row without game time passing before a "seconds" step gives up.
    std::int64_t stall_frames = 500;
};

// Applies the scenario's settings (seed, clock, online, store, time) to the
// engine, loads its start scene if it names one, then runs the steps.
ScenarioVerdict run_scenario(Engine& engine, const Scenario& scenario, std::ostream& out, ScenarioLimits limits = {});

// Set-up work a package does for a scenario (touch play, the ad service's
// timings): run after the seed, clock, network and store are applied and
// before the start scene loads. "" when done, else the one-line reason the
// scenario cannot run. Packages register theirs from a static initialiser,
// so the runner knows none of them.
using ScenarioSetUp = std::string (*)(Engine& engine, const Scenario& scenario);
bool register_scenario_set_up(ScenarioSetUp set_up);

// A click as the pointer would deliver it, on the Button of the object at
// `path`. "" when the button reacted, otherwise why not.
std::string click_button(Engine& engine, const std::string& path);

// JSON equality where numbers may differ by `tolerance` (arrays and objects
// compare element by element).
bool json_matches(const nlohmann::json& actual, const nlohmann::json& expected, double tolerance);

} // namespace engine
