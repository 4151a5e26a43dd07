#pragma once
// A scenario step kind as one type: its key, how it reads and checks its
// JSON before the run, what it does when run, and its row(s) of the table in
// docs/scenario-format.md (a unit test compares the two). Each kind is one
// small block in a steps_*.cpp file and registers itself once:
//
//   struct FramesStep final : StepType {
//       FramesStep() : StepType("frames", Role::action, {{"`{\"frames\": N}`", "run N frames"}}) {}
//       void parse(StepReader& r, Step& s) const override { ... }
//       std::string run(StepRunner& r, const Step& s) const override { ... }
//   };
//   const StepRegistration<FramesStep> frames_step;
#include <array>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <utility>
#include <iosfwd>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/math.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"

namespace engine {

class Component;
class Engine;
class GameObject;
class StepReader;
class StepRunner;
class PreferenceStore;

// One row of a step table in the format document: the step as written, and
// what it does or when it passes. Both cells exactly as the document has them.
struct StepDoc {
    std::string_view syntax;
    std::string_view meaning;
};

class StepType {
public:
    enum class Role { action, expectation };

    StepType(std::string_view name, Role role, std::vector<StepDoc> docs) : name_(name), role_(role), docs_(std::move(docs)) {}
    virtual ~StepType() = default;
    StepType(const StepType&) = delete;
    StepType& operator=(const StepType&) = delete;

    std::string_view name() const { return name_; }
    bool expectation() const { return role_ == Role::expectation; }
    const std::vector<StepDoc>& docs() const { return docs_; }

    // Reads the step's keys into `s`; a wrong one throws through r.fail().
    // Keys it does not take are reported as unknown afterwards.
    virtual void parse(StepReader& r, Step& s) const = 0;
    // "" when the step did its work or its expectation holds; else why not.
    virtual std::string run(StepRunner& r, const Step& s) const = 0;
    // The value a step with "unchanged_since_step" compares with, read at
    // the end of the step it names; "" or why it could not be read.
    virtual std::string current_value(StepRunner& r, const Step& s, nlohmann::json& out) const;

private:
    std::string_view name_;
    Role role_;
    std::vector<StepDoc> docs_;
};

// Every registered step kind, in registration order.
const std::vector<const StepType*>& step_types();
const StepType* find_step_type(std::string_view name);
void register_step_type(const StepType& type);

template <class T>
struct StepRegistration {
    StepRegistration() { register_step_type(instance); }
    T instance;
};

// ---- reading a step -----------------------------------------------------------
// Carries a finished "/json/path: message" up to parse_scenario.
struct ScenarioParseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Throws a "/json/path: message" that parse_scenario turns into its one line.
[[noreturn]] void scenario_fail(const std::string& path, const std::string& message);
// JSON pointer of a member ('~' and '/' in keys escaped) or of an element.
std::string json_child(const std::string& path, std::string_view key);
std::string json_child(const std::string& path, std::size_t index);

// The members of one JSON object: each is taken at most once and anything
// left over is an unknown key, so typos never pass silently.
class JsonMembers {
public:
    JsonMembers(const nlohmann::json& object, std::string path) : object_(object), path_(std::move(path)) {}
    const nlohmann::json* take(std::string_view key);
    bool has(std::string_view key) const { return object_.contains(key); }
    const nlohmann::json& need(std::string_view key, std::string_view what);
    std::string at(std::string_view key) const { return json_child(path_, key); }
    const std::string& path() const { return path_; }
    void reject_unknown(std::string_view context) const;

private:
    const nlohmann::json& object_;
    std::string path_;
    std::vector<std::string> used_;
};

std::int64_t read_int(const nlohmann::json& v, const std::string& path, std::int64_t lo, std::int64_t hi, std::string_view what);
double read_number(const nlohmann::json& v, const std::string& path, double lo, double hi, std::string_view what);
bool read_bool(const nlohmann::json& v, const std::string& path);
std::string read_string(const nlohmann::json& v, const std::string& path, std::string_view what, bool allow_empty = false);
std::vector<float> read_floats(const nlohmann::json& v, const std::string& path, std::size_t n, std::string_view what);
vec2 read_point(const nlohmann::json& v, const std::string& path);
PrefValue read_pref_value(const nlohmann::json& v, const std::string& path);
std::vector<PrefSetting> read_pref_object(const nlohmann::json& v, const std::string& path);
std::int64_t read_clock(const nlohmann::json& v, const std::string& path);
InputTarget read_input(const nlohmann::json& v, const std::string& path);
// A scene reference: a .json file (relative to `folder`) or a scene name.
void read_scene_ref(const nlohmann::json& v, const std::string& path, const std::filesystem::path& folder,
                    std::string& out, bool& is_file);

// What one step's parse sees: its members, its action key's value and path,
// the scenario's folder and the step's own number (1-based).
class StepReader {
public:
    StepReader(JsonMembers& m, const nlohmann::json& value, std::string main_path, const std::filesystem::path& folder,
               std::size_t number)
        : m(m), value(value), main_path(std::move(main_path)), folder(folder), number(number) {}

    JsonMembers& m;
    const nlohmann::json& value;  // the action key's value
    const std::string main_path;  // "/steps/3/frames"
    const std::filesystem::path& folder;
    const std::size_t number;

    const std::string& path() const { return m.path(); }
    [[noreturn]] void fail(const std::string& at, const std::string& message) const { scenario_fail(at, message); }
    // The action key's value as an object path; "index" picks among several
    // objects at that path (every step that names one object takes it; steps
    // that count every object at a path do not).
    void object_path(Step& s, bool with_index = true) const;
    void component(Step& s) const;     // "component": a registered type
    void field(Step& s) const;         // "field" of s.component
    void operation(Step& s) const;     // "operation" of s.component and its arguments
    void finger(Step& s) const;        // "finger", 1 to 10 (default 1)
    void over_frames(Step& s) const;   // "over_frames" into s.count (default 10)
    void tolerance(Step& s, double fallback, double max = 1e9, std::string_view what = "a number >= 0") const;
    void since_step(Step& s) const;    // "since_step": an earlier step's number
    // An earlier step's number under `key` (1 to this step's number - 1).
    std::optional<std::int64_t> earlier_step(std::string_view key) const;
    std::int64_t earlier_step(const nlohmann::json& k, std::string_view key) const;
    // One way to compare a live value (expect_field, expect_pref): "equals"
    // (read by `equals`), "equals_field", "equals_pref",
    // "unchanged_since_step", or "at_least" and/or "at_most".
    // `needs` says what is missing when none is given.
    void comparison(Step& s, std::string_view needs,
                    const std::function<void(const nlohmann::json&, const std::string&)>& equals) const;
    // A scene name or .json file (relative to the scenario's folder).
    void scene_ref(const nlohmann::json& v, const std::string& at, std::string& out, bool& is_file) const;
    // Writes a plain field value into a scratch component, so the scene
    // loader's own type rules decide before the run.
    void check_field_value(const Step& s, const nlohmann::json& value, const std::string& at) const;
    // A whole step (for "until").
    Step nested(const nlohmann::json& v, const std::string& at) const;
};

// ---- running a step -----------------------------------------------------------
// The run's state that steps share: the engine, the output, frames run, the
// pointer and fingers, and what was noted at the end of each step.
class StepRunner {
public:
    StepRunner(Engine& e, const Scenario& sc, std::ostream& out, ScenarioLimits limits)
        : e(e), sc(sc), out(out), limits(limits) {}

    Engine& e;
    const Scenario& sc;
    std::ostream& out;
    const ScenarioLimits limits;

    // One frame of the scenario's frame time, or why it cannot run.
    std::string frame();
    // Frames until `seconds` of game time have passed (see the "seconds"
    // step); with `count_paused_frames`, a frame without game time counts
    // as its real frame time.
    std::string run_seconds(double seconds, bool count_paused_frames = false);
    // Runs (or checks) another step, as "until" does.
    std::string run(const Step& s) { return s.type->run(*this, s); }
    // The object the step names (its "index"-th at the path), or why none.
    std::string find_object(const Step& s, GameObject*& out) const;
    // The step's component on that object, or why none.
    std::string find_component(const Step& s, Component*& out) const;
    // The centre on screen of the RectTransform of the object the step names.
    bool screen_centre(const Step& s, vec2& at, std::string& why) const;
    // Why a scene reference leads nowhere, or "".
    std::string unknown_scene(const std::string& scene, bool is_file) const;
    void move_finger(std::int64_t finger, vec2 at, bool down);

    std::int64_t frames_run = 0;
    std::vector<InputButton> tap_releases;
    std::vector<PadButton> pad_releases;
    vec2 pointer{0.f};
    // Touch steps' fingers (1 to 10) where they are down; the first finger
    // down moves and holds the pointer, as a finger on the window's screen does.
    std::array<std::optional<vec2>, 10> fingers{};
    std::int64_t primary_finger = 0;
    std::vector<std::size_t> log_marks; // log lines written by the end of each step
    // Values remembered for "unchanged_since_step": the step that asked, and
    // the value (or why there was none) at the end of the step it named.
    struct Remembered {
        std::string why_not;
        nlohmann::json value;
    };
    std::map<const Step*, Remembered> remembered;
    // Reads the value of a field the step names, as JSON; "" or why not.
    std::string field_value(const Step& s, nlohmann::json& out) const;
};

// Reads one step: finds its one action key among the registered kinds, lets
// that kind parse it, then refuses keys it left.
Step parse_step(const nlohmann::json& node, const std::string& path, const std::filesystem::path& folder,
                std::size_t number);

// Every live object at a path (names may repeat, so there can be several),
// in scene order.
std::vector<GameObject*> objects_at(const Engine& e, const std::string& path);

// A click on the Button of this object, as click_button does; `path` names
// it in messages.
std::string click_object(Engine& engine, GameObject& object, const std::string& path);

std::optional<PrefValue> read_pref(const PreferenceStore& s, const std::string& key);
void write_pref(PreferenceStore& s, const PrefSetting& p);
// For messages: "(1, 2, 3)", "int 750", "float 0.5", "string \"x\"".
std::string show(vec3 v);
std::string show(const PrefValue& v);

} // namespace engine
