#pragma once
// A scenario: a headless run described in a JSON file (start scene,
// preference values, clock, then steps: input, clicks, operation calls,
// field writes, frames, and expectations). Parsing checks every key and
// type up front, including component types, fields and operations against
// the registry, so a typo is one error line naming the file and JSON path
// before anything runs. The format is described in docs/scenario-format.md.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/core/registry.h"
#include "platform/input/input.h"

namespace engine {

// A preference value, typed as its JSON literal: 750 -> int, 0.5 -> float.
using PrefValue = std::variant<int, float, std::string>;

struct PrefSetting {
    std::string key;
    PrefValue value;
};

class StepType;

// What a step drives: a key, or a named button ("Fire1") through its key.
struct InputTarget {
    std::string name;
    std::optional<KeyCode> key;
    std::optional<InputButton> button;
    std::optional<PadButton> pad; // "pad a", "pad start": a gamepad button
};

// One step. Which members mean something depends on its type (see the
// comments, platform/scenario/steps_*.cpp and docs/scenario-format.md); the
// type's parse fills only those.
struct Step {
    const StepType* type = nullptr; // its kind (never null once parsed)
    std::string json_path; // "/steps/3", for messages
    // The "index"-th of several objects at `target` (none: the first found).
    std::optional<std::int64_t> index;

    // Object path (click, call, fields, expect_active/exists/gone/position),
    // scene name or file (load_scene, expect_scene), preference key
    // (expect_pref), text to find (expect_log, expect_no_log, expect_recorder,
    // expect_opened_url), text to print (print), PNG file (screenshot).
    std::string target;
    std::string recorder;       // expect_recorder
    bool negate = false;        // expect_recorder: "not_contains"
    // frames; expect_exists and expect_log (-1: at least one); pointer_drag over_frames
    std::int64_t count = 0;
    double amount = 0.0;        // seconds, time_scale, axis value, expect_time_scale, until max_seconds
    std::int64_t ticks = 0;     // set_clock, advance_clock
    bool flag = false;          // online, expect_activity_indicator, expect_quit, expect_listener_paused
    std::optional<bool> active_self, active_in_hierarchy; // expect_active
    InputTarget input;          // hold, release, press
    InputAxis axis = InputAxis::MouseX;
    std::optional<vec2> point;  // pointer and touch steps (press/release: optional; touch: or `target`); screen size
    std::int64_t finger = 1;    // touch steps
    vec3 position{0.f};         // expect_position; expect_raycast origin; expect_rotation Euler degrees
    vec3 direction{0.f};        // expect_raycast
    // expect_raycast: the object the ray must hit (none: nothing) and, when
    // given, the object of the rigid body it belongs to (none: no body).
    std::optional<std::string> hit_path;
    std::optional<std::optional<std::string>> body_path;
    double tolerance = 0.0;     // expect_field, expect_position, expect_pref, expect_rotation (degrees), expect_time_scale
    const ComponentType* component = nullptr; // call, fields
    const FieldInfo* field = nullptr;
    const OperationInfo* operation = nullptr;
    std::vector<OperationArg> arguments; // call: one per operation parameter
    // expect_log, expect_no_log: count only lines written after this step
    // (1-based, before this one); none: every line.
    std::optional<std::int64_t> since_step;
    bool local = false;            // expect_rotation: local rather than world
    // until: the one expectation waited for; equals_field: the other field
    // (target, index, component, field).
    std::vector<Step> inner;
    // expect_field, expect_pref: what the value is compared with.
    enum class Compare { equals, field, pref, unchanged, range };
    Compare compare = Compare::equals;
    std::string other_pref;                        // equals_pref
    std::optional<std::int64_t> remember_at;       // unchanged_since_step
    std::optional<double> at_least, at_most;       // range
    std::optional<vec3> axis_tolerance;            // expect_position: per axis
    const StaticFieldInfo* static_field = nullptr; // expect_static
    std::optional<nlohmann::json> returns;         // call: the value it must return
    nlohmann::json value;          // set_field value, expect_field expected value
    std::vector<PrefSetting> prefs;   // set_prefs
    std::vector<std::string> names;   // delete_prefs keys, expect_opened_urls
    std::optional<PrefValue> pref;    // expect_pref; none: the key must be absent
};

struct Scenario {
    std::string file;                    // as given, for messages
    // Start scene: empty (the app picks), a scene name, a .json file
    // (resolved against the scenario's folder) or an inline scene.
    std::string scene;
    bool scene_is_file = false;
    std::optional<nlohmann::json> inline_scene;
    std::string description;
    float frame_time = 0.02f;            // seconds of real time per frame
    std::uint64_t seed = 1;
    std::optional<std::int64_t> clock;   // device clock ticks; none: the system clock
    bool online = true;
    bool empty_store = false;            // delete every key before "prefs" is applied
    bool touch_play = false;             // the scene is played by touch (as --touch)
    std::vector<PrefSetting> prefs;
    // The scenario's own templates, found before the game's: written inline
    // ("templates": {"Name": {...}}) and in a "templates" folder beside the
    // scenario file (used when it exists).
    std::vector<std::pair<std::string, nlohmann::json>> templates;
    std::filesystem::path template_folder;
    // Scenes loaded by name that read the scenario's own file instead:
    // {"GamePlay 1", "<folder>/my_gp.json"}.
    std::vector<std::pair<std::string, std::string>> scenes;
    // The ad service's timings, real seconds (none: its own defaults).
    std::optional<float> ad_video_seconds, ad_reload_seconds;
    std::vector<Step> steps;

    std::size_t expectation_count() const;
};

struct ScenarioParse {
    bool ok = false;
    std::string error; // "file: /json/path: what is wrong"
    Scenario scenario;
};

// `file` names the scenario in messages; relative scene files resolve
// against `folder`.
ScenarioParse parse_scenario(const std::string& text, const std::string& file, const std::filesystem::path& folder);
// Reads and parses a file; an unreadable file is an error like any other.
ScenarioParse load_scenario_file(const std::string& path);

// "2026-12-23 10:00:00" (or "2026-12-23T10:00", "2026-12-23") as device ticks.
std::optional<std::int64_t> ticks_from_date_text(const std::string& text);

} // namespace engine
