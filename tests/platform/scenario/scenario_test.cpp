/*
 * Checks scenarios from JSON text to verdict: parse_scenario yields steps or an error with a JSON
 * path, and run_scenario plays the steps on an Engine. Most tests pass their steps through
 * scenario_text, which adds a small scene, and run_text, which starts a new engine and returns the
 * verdict and printed text. Two probe components record what reached them, and later steps read
 * their fields by registered name. Exit code 0 means passed, 1 a run stopped at a step, 2 a set-up
 * that did not load. The last test compares the documented step tables with the registered steps.
 */
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"
#include "platform/scenario/step_type.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "packages/ads/ad_service.h"
#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "packages/touch/touch_input.h"
#include "platform/ui/drag_handler.h"
#include "platform/core/core_probe.h"

namespace {

// Records what a scenario does to it: operations, input seen in frame hooks.
class ScenarioProbe : public engine::Component {
public:
    // Changed by AddScore and Reset, and also written directly by scene data and set_field steps.
    // Most expectations below read it, so a wrong total usually means that a click or call ran too
    // often or not at all.
    int score = 0;
    std::string label = "idle";
    // Scenarios write this reference as an object path, such as Mover/Tip, and read it back in the
    // same form. A path that leads to no object makes the writing step fail.
    engine::Ref<engine::GameObject> buddy;
    // Counts frames in which the button went down, not frames in which it is held: one press
    // followed by three frames must leave 1 here.
    int fire_downs = 0;
    // Counts every frame in which the key is held. A hold, three frames, a release and one more
    // frame give 3, because the last frame comes after the release.
    int w_frames = 0;
    int drag_frames = 0;
    // Stays -1 until on_start has run, then keeps the score of that moment. It shows the order of
    // events: if an AddScore of 5 came before the start-up, this would hold 5 instead of 0.
    int score_at_start = -1;

    void on_start() override { score_at_start = score; }
    void on_frame() override {
        if (input().button_down(engine::InputButton::Fire1)) ++fire_downs;
        if (input().key(engine::KeyCode::W)) ++w_frames;
        // A pointer pressed at x = 0 is left out on purpose by the test on x, so a press at (0, 0)
        // adds nothing and a drag from there over four frames counts exactly 4.
        if (input().pointer_held() && input().pointer_position().x > 0.f) ++drag_frames;
    }
    // Hold what Aim and Impact were last given, so that a scenario can check vector arguments by
    // reading fields.
    engine::vec3 point{0.f}, normal{0.f};

    void Aim(engine::vec3 p) { point = p; }
    // The normal is stored multiplied by the strength, so one field shows that both the second and
    // the third argument arrived: [0, 1, 0] with strength 2 reads back as [0, 2, 0].
    void Impact(engine::vec3 p, engine::vec3 n, float strength) {
        point = p;
        normal = n * strength;
    }
    // The number comes in as a float and the cast drops any fraction. The log line carries the new
    // total, not the amount added: 5 and then 2 end with "probe score 7". The tests on log counts
    // and log sources rely on this line being written once per call.
    void AddScore(float n) {
        score += static_cast<int>(n);
        log().info("probe score " + std::to_string(score));
    }
    void Reset() { score = 0; }
    // Returns a number, whereas Above returns true or false. The pair covers both kinds of value
    // that a call step can compare through "returns": with a score of 4, ScoreTimes(3) gives 12.
    int ScoreTimes(float n) const { return score * static_cast<int>(n); }
    // The comparison is strict, so a score of 4 is above 3 but not above 4.
    bool Above(float n) { return static_cast<float>(score) > n; }
    // Belongs to the type, not to an engine or scene, so its value outlives every run in this
    // process. A test that changes it has to put 3 back, or later expect_static steps would see
    // the changed value.
    static int shared;
    // A copy of this object beside it, `x` units along (names then repeat).
    void Copy(float x) {
        // Before "::" the name engine means the namespace; engine() is the accessor the component
        // inherits. The copy is placed x units along the x axis, with a quaternion whose first
        // part, w, is 1, which means no rotation.
        engine::GameObject* c = engine().instantiate(game_object(), game_object().position() + engine::vec3(x, 0.f, 0.f), engine::quat(1.f, 0.f, 0.f, 0.f));
        // One more than the original's score, so that a scenario can tell the two objects of one
        // name apart by reading the field.
        c->get_component<ScenarioProbe>()->score = score + 1;
    }
};

// The definition that the static declaration needs, and the value the expect_static steps start
// from.
int ScenarioProbe::shared = 3;
} // namespace

// The names given here are what scenario and scene JSON use; a field or operation left out cannot
// be reached from a step. The order of the operations matters too: the parser lists them in its
// "has no operation" message, and a parse case below compares that list word for word, from
// ScoreTimes to Impact.
ENGINE_COMPONENT(ScenarioProbe, "ScenarioProbe") {
    t.operation("ScoreTimes", &ScenarioProbe::ScoreTimes);
    t.operation("Above", &ScenarioProbe::Above);
    // Registered apart from the ordinary fields. That is why expect_static on "score" is refused
    // with a message that lists shared as the type's static field.
    t.static_field("shared", &ScenarioProbe::shared);
    t.field("score", &ScenarioProbe::score);
    t.field("label", &ScenarioProbe::label);
    t.field("buddy", &ScenarioProbe::buddy);
    t.field("fire_downs", &ScenarioProbe::fire_downs);
    t.field("w_frames", &ScenarioProbe::w_frames);
    t.field("drag_frames", &ScenarioProbe::drag_frames);
    t.field("score_at_start", &ScenarioProbe::score_at_start);
    t.operation("AddScore", &ScenarioProbe::AddScore);
    t.operation("Reset", &ScenarioProbe::Reset);
    t.operation("Copy", &ScenarioProbe::Copy);
    t.field("point", &ScenarioProbe::point);
    t.field("normal", &ScenarioProbe::normal);
    t.operation("Aim", &ScenarioProbe::Aim);
    t.operation("Impact", &ScenarioProbe::Impact);
}

namespace {
// Counts the drag events the UI delivers to its element.
class ScenarioDragProbe : public engine::Component, public engine::DragHandler {
public:
    // Goes up once for each delivered event, so a drag step spread over three frames must add 3.
    int drags = 0;
    engine::vec3 last{0.f};
    void on_drag(const engine::PointerEvent& e) override {
        ++drags;
        // The screen point is widened to three numbers with z = 0, so a step can compare it as a
        // vector field: a drag to (720, 110) reads back as [720, 110, 0].
        last = engine::vec3(e.position.x, e.position.y, 0.f);
    }
};
} // namespace

ENGINE_COMPONENT(ScenarioDragProbe, "ScenarioDragProbe") {
    t.field("drags", &ScenarioDragProbe::drags);
    t.field("last", &ScenarioDragProbe::last);
}

namespace engine {
namespace {

using nlohmann::json;

// Most runs use this scene, so its numbers are the source of many expected values. Tip sits one
// unit up the axis that Mover turns about, so Mover's 90 degrees leave its place unchanged: (1, 2,
// 3) plus (0, 1, 0) is (1, 3, 3). The canvas children stand 200 units apart to give each its own
// spot for the pointer. Hidden is inactive while its Button is active in itself, which separates
// "self" from "in_hierarchy". A click on Add calls AddScore with 5 on Manager.
const char* probe_scene = R"({
  "name": "Probe",
  "objects": [
    { "name": "Manager", "components": [ { "type": "ScenarioProbe" } ] },
    { "name": "Mover", "position": [1, 2, 3], "rotation": [0, 90, 0],
      "children": [ { "name": "Tip", "position": [0, 1, 0], "rotation": [30, 0, 0] } ] },
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Add", "position": [100, 100, 0], "components": [ { "type": "RectTransform" }, { "type": "Button", "onClick": [
          { "target": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 5 } ] } ] },
      { "name": "Locked", "position": [300, 100, 0], "components": [ { "type": "RectTransform" }, { "type": "Button", "interactable": false } ] },
      { "name": "Knob", "position": [700, 100, 0], "components": [ { "type": "RectTransform" }, { "type": "Image" }, { "type": "ScenarioDragProbe" } ] },
      { "name": "Hidden", "active": false, "children": [ { "name": "Button", "position": [500, 100, 0],
          "components": [ { "type": "RectTransform" }, { "type": "Button" } ] } ] }
    ] }
  ]
})";

// A scenario on the probe scene with these steps (and top-level extras).
std::string scenario_text(const std::string& steps, const std::string& extra = "") {
    // The extra text is put directly after the scene object and before "steps", so it has to begin
    // with a comma, as in , "prefs": {...}. The steps text is a complete JSON list with its
    // brackets.
    return R"({"scene": )" + std::string(probe_scene) + extra + R"(, "steps": )" + steps + "}";
}

// What a run leaves behind once its engine is gone: the verdict, and the text the steps wrote to
// the stream.
struct RunResult {
    ScenarioVerdict verdict;
    std::string printed;
};

// Parses and plays one scenario on an engine of its own, so preferences, clock, scene and log
// start afresh in each call. What does carry over is the static field of ScenarioProbe. Tests that
// have to look at the engine after the run build it themselves instead of calling this.
RunResult run_text(const std::string& text, ScenarioLimits limits = {}) {
    // The second argument is the name that opens error messages and verdicts; no such file is
    // read. The third is the folder that relative scene files are looked up in.
    ScenarioParse p = parse_scenario(text, "probe.json", ".");
    if (!p.ok) {
        // ADD_FAILURE marks the test as failed and goes on, so the return after it is needed. An
        // ASSERT macro would not compile here, because it returns without a value from a function
        // that must give one.
        ADD_FAILURE() << p.error;
        return {};
    }
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    std::ostringstream out;
    // The run happens while the result is being built, and the printed text is fetched in the next
    // statement, once the stream is complete.
    RunResult r{run_scenario(e, p.scenario, out, limits), ""};
    r.printed = out.str();
    return r;
}

// ---- parsing ---------------------------------------------------------------------
TEST(ScenarioParse, MalformedScenariosNameTheJsonPath) {
    struct Case {
        std::string text;
        std::string error;
    };
    // Opens a scenario with just a steps list; the rows add their steps and close it with ]}. A
    // scenario without a scene still gets as far as the step checks.
    const std::string s = R"({"steps": [)";
    // Paths in these messages are JSON pointers: list positions count from 0, and a slash inside a
    // key is written ~1, so the key "a/b" appears as a~1b. Step numbers given by a scenario, as in
    // "since_step", count from 1 instead: in the second step, at /steps/1, the one valid value is
    // 1. The first row's column is 12 because eleven characters come before the stray brace.
    // 3000000000 is refused since a signed 32-bit integer ends at 2147483647.
    const Case cases[] = {
        {"{\"steps\": [}", "probe.json: syntax error at line 1, column 12"},
        {"[]", "probe.json: /: a scenario must be a JSON object"},
        {"{}", "probe.json: /: needs \"steps\""},
        {R"({"steps": 3})", "/steps: expects a list of steps"},
        {R"({"stepz": [], "steps": []})", "/stepz: unknown key in a scenario"},
        {R"({"frame_time": 0, "steps": []})", "/frame_time: expects seconds per frame"},
        {R"({"seed": -1, "steps": []})", "/seed: expects a whole number >= 0"},
        {R"({"clock": "2026-02-30 10:00:00", "steps": []})", "/clock: expects a local date and time"},
        {R"({"prefs": {"a/b": true}, "steps": []})", "/prefs/a~1b: expects an integer, a fractional number or a string"},
        {R"({"prefs": {"big": 3000000000}, "steps": []})", "/prefs/big: expects a 32-bit integer"},
        {R"({"scene": 4, "steps": []})", "/scene: expects a scene name or a .json scene file"},
        {s + "5]}", "/steps/0: a step must be a JSON object"},
        {s + "{}]}", "/steps/0: an empty step"},
        {s + R"({"frames": 1}, {"framez": 1}]})", "/steps/1/framez: unknown step \"framez\""},
        {s + R"({"frames": 0}]})", "/steps/0/frames: expects a positive integer, got 0"},
        {s + R"({"frames": 2.5}]})", "/steps/0/frames: expects a positive integer"},
        {s + R"({"frames": 1, "seconds": 1}]})", "/steps/0: one action per step"},
        {s + R"({"frames": 1, "count": 2}]})", "/steps/0/count: unknown key in a \"frames\" step"},
        {s + R"({"seconds": -1}]})", "/steps/0/seconds: expects a positive number of seconds"},
        {s + R"({"hold": "Fire9"}]})", "/steps/0/hold: unknown key or button 'Fire9'"},
        {s + R"({"axis": "Mouse X"}]})", "/steps/0: needs \"value\""},
        {s + R"({"axis": "Horizontal", "value": 1}]})", "/steps/0/axis: 'Horizontal' follows the keys"},
        {s + R"({"pointer_drag": [1]}]})", "/steps/0/pointer_drag: expects a screen point"},
        {s + R"({"touch": [1, 2], "finger": 11}]})", "/steps/0/finger: expects a finger number from 1 to 10"},
        {s + R"({"touch_release": false}]})", "/steps/0/touch_release: expects true"},
        {R"({"touch_play": 1, "steps": []})", "/touch_play: expects true or false"},
        {s + R"({"call": "M", "component": "Nope", "operation": "x"}]})", "/steps/0/component: unknown component type 'Nope'"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Nope"}]})",
         "/steps/0/operation: ScenarioProbe has no operation 'Nope' (operations: ScoreTimes, Above, AddScore, Reset, Copy, Aim, Impact)"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "AddScore"}]})",
         "/steps/0: ScenarioProbe.AddScore needs a number \"argument\""},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Reset", "argument": 1}]})",
         "/steps/0/argument: ScenarioProbe.Reset takes no argument"},
        {s + R"({"set_field": "M", "component": "ScenarioProbe", "field": "nope", "value": 1}]})",
         "/steps/0/field: ScenarioProbe has no field 'nope'"},
        {s + R"({"set_field": "M", "component": "ScenarioProbe", "field": "score", "value": "x"}]})",
         "/steps/0/value: field 'score' expects a number, got \"x\""},
        {s + R"({"set_field": "M", "component": "ScenarioProbe", "field": "score", "value": 1.5}]})",
         "/steps/0/value: field 'score' expects a whole number"},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score"}]})", "/steps/0: needs \"equals\""},
        {s + R"({"expect_active": "M"}]})", "/steps/0: needs \"self\" or \"in_hierarchy\""},
        {s + R"({"expect_position": "M", "equals": [1, 2]}]})", "/steps/0/equals: expects a position [x, y, z]"},
        {s + R"({"expect_pref": "a"}]})", "/steps/0: needs \"equals\" (a typed value) or \"absent\": true"},
        {s + R"({"expect_pref": "a", "equals": 1, "absent": true}]})", "/steps/0: \"equals\" and \"absent\" exclude"},
        {s + R"({"expect_recorder": "no such recorder", "contains": "x"}]})",
         "/steps/0/expect_recorder: unknown recorder 'no such recorder'"},
        {s + R"({"expect_exists": "M", "count": -1}]})", "/steps/0/count: expects a whole number >= 0"},
        {s + R"({"set_clock": "tomorrow"}]})", "/steps/0/set_clock: expects a local date and time"},
        // operations with vector and several arguments
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Aim"}]})",
         "/steps/0: ScenarioProbe.Aim needs a vector [x, y, z] \"argument\""},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Aim", "argument": 1}]})",
         "/steps/0/argument: expects a vector [x, y, z], got 1"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Aim", "arguments": [[1, 2, 3]]}]})",
         "/steps/0/arguments: ScenarioProbe.Aim takes one argument (vector [x, y, z]): give it as \"argument\""},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Impact", "argument": [1, 2, 3]}]})",
         "/steps/0/argument: ScenarioProbe.Impact takes 3 arguments (vector [x, y, z], vector [x, y, z], number)"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Impact"}]})",
         "/steps/0: ScenarioProbe.Impact needs \"arguments\": [vector [x, y, z], vector [x, y, z], number]"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Impact", "arguments": [[1, 2, 3], [0, 1, 0]]}]})",
         "/steps/0/arguments: ScenarioProbe.Impact takes 3 arguments"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Impact", "arguments": [[1, 2, 3], 4, 1]}]})",
         "/steps/0/arguments/1: expects a vector [x, y, z], got 4"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Reset", "arguments": []}]})",
         "/steps/0/arguments: ScenarioProbe.Reset takes no argument"},
        // log counts
        {s + R"({"expect_log": "x", "count": -1}]})", "/steps/0/count: expects a whole number >= 0"},
        {s + R"({"expect_log": "x", "since_step": 1}]})", "/steps/0/since_step: the first step has no step before it"},
        {s + R"({"frames": 1}, {"expect_log": "x", "since_step": 2}]})",
         "/steps/1/since_step: expects an earlier step's number, 1 to 1, got 2"},
        {s + R"({"frames": 1}, {"expect_no_log": "x", "since_step": 0}]})", "/steps/1/since_step: expects an earlier"},
        {s + R"({"expect_no_log": "x", "count": 1}]})", "/steps/0/count: unknown key in a \"expect_no_log\" step"},
        // time scale, listener, rotation
        {s + R"({"expect_time_scale": -1}]})", "/steps/0/expect_time_scale: expects a time scale from 0 to 100"},
        {s + R"({"expect_listener_paused": "yes"}]})", "/steps/0/expect_listener_paused: expects true or false"},
        {s + R"({"expect_rotation": "M"}]})", "/steps/0: needs \"equals\""},
        {s + R"({"expect_rotation": "M", "equals": [0, 90]}]})", "/steps/0/equals: expects Euler degrees [pitch, yaw, roll]"},
        {s + R"({"expect_rotation": "M", "equals": [0, 90, 0], "tolerance": 200}]})",
         "/steps/0/tolerance: expects an angle in degrees from 0 to 180"},
        {s + R"({"expect_rotation": "M", "equals": [0, 90, 0], "local": 1}]})", "/steps/0/local: expects true or false"},
        // waiting
        {s + R"({"until": {"expect_scene": "A"}}]})", "/steps/0: needs \"max_seconds\""},
        {s + R"({"until": {"expect_scene": "A"}, "max_seconds": 0}]})", "/steps/0/max_seconds: expects a positive number"},
        {s + R"({"until": {"frames": 3}, "max_seconds": 1}]})",
         "/steps/0/until: waits for an expectation (an \"expect_...\" step), not \"frames\""},
        {s + R"({"until": {"until": {"expect_scene": "A"}, "max_seconds": 1}, "max_seconds": 1}]})",
         "/steps/0/until: waits for an expectation"},
        {s + R"({"until": "expect_scene", "max_seconds": 1}]})", "/steps/0/until: expects an expectation step"},
        {s + R"({"until": {"expect_scene": "A", "tolerance": 1}, "max_seconds": 1}]})",
         "/steps/0/until/tolerance: unknown key in a \"expect_scene\" step"},
        // active flags and several objects at one path
        {s + R"({"set_active": "M"}]})", "/steps/0: needs \"value\" (true or false)"},
        {s + R"({"set_active": "M", "value": 0}]})", "/steps/0/value: expects true or false, got 0"},
        {s + R"({"expect_active": "M", "index": -1, "self": true}]})",
         "/steps/0/index: expects an index from 0 among the objects at the path, got -1"},
        {s + R"({"expect_exists": "M", "index": 1}]})", "/steps/0/index: unknown key in a \"expect_exists\" step"},
        // comparisons between live values
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "equals": 1, "at_least": 0}]})",
         "/steps/0: compares one way only: \"equals\", \"equals_field\""},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "unchanged_since_step": 1}]})",
         "/steps/0/unchanged_since_step: the first step has no step before it"},
        {s + R"({"frames": 1}, {"expect_pref": "a", "unchanged_since_step": 2}]})",
         "/steps/1/unchanged_since_step: expects an earlier step's number, 1 to 1, got 2"},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "at_least": 5, "at_most": 1}]})",
         "/steps/0/at_most: is below \"at_least\" (5): no value is in that range"},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "equals_field": "N"}]})",
         "/steps/0/equals_field: expects {\"object\": path, \"component\": type, \"field\": name}"},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "equals_field": {"object": "N", "field": "nope"}}]})",
         "/steps/0/equals_field/field: ScenarioProbe has no field 'nope'"},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "equals_field": {"field": "score"}}]})",
         "/steps/0/equals_field: needs \"object\""},
        {s + R"({"expect_field": "M", "component": "ScenarioProbe", "field": "score", "equals_field": {"object": "N", "field": "score", "x": 1}}]})",
         "/steps/0/equals_field/x: unknown key in \"equals_field\""},
        {s + R"({"expect_pref": "a", "absent": true, "equals_pref": "b"}]})", "/steps/0: \"equals_pref\" and \"absent\" exclude each other"},
        {s + R"({"expect_pref": "a", "at_most": "x"}]})", "/steps/0/at_most: expects a number, got \"x\""},
        {s + R"({"expect_pref": "a", "equals_pref": ""}]})", "/steps/0/equals_pref: expects a preference key"},
        // counts, what an object has, positions
        {s + R"({"expect_active_count": [], "equals": 1}]})", "/steps/0/expect_active_count: expects a non-empty list of object paths"},
        {s + R"({"expect_active_count": ["A", 3], "equals": 1}]})", "/steps/0/expect_active_count/1: expects an object path, got 3"},
        {s + R"({"expect_active_count": ["A"]}]})", "/steps/0: needs \"equals\" (the number of active objects)"},
        {s + R"({"expect_recorder": "ui", "not_contains": "x", "count": 1}]})",
         "/steps/0/count: counts lines that contain the text: use \"contains\" with it"},
        {s + R"({"expect_recorder": "ui", "contains": "x", "since_step": 1}]})",
         "/steps/0/since_step: the first step has no step before it"},
        {s + R"({"expect_component": "M"}]})", "/steps/0: needs \"component\""},
        {s + R"({"expect_component": "M", "component": "Nope"}]})", "/steps/0/component: unknown component type 'Nope'"},
        {s + R"({"expect_component": "M", "component": "ScenarioProbe", "present": "no"}]})", "/steps/0/present: expects true or false"},
        {s + R"({"expect_tag": "M"}]})", "/steps/0: needs \"equals\" (the expected tag)"},
        {s + R"({"expect_tag": "M", "equals": ""}]})", "/steps/0/equals: expects a tag, got \"\""},
        {s + R"({"expect_position": "M", "equals": [1, 2, 3], "tolerance": [1, 2]}]})",
         "/steps/0/tolerance: expects a distance >= 0 or [x, y, z] distances >= 0"},
        {s + R"({"expect_position": "M", "equals": [1, 2, 3], "tolerance": [1, -2, 0]}]})",
         "/steps/0/tolerance: expects a distance >= 0 or [x, y, z] distances >= 0, got [1,-2,0]"},
        {s + R"({"expect_position": "M", "equals": [1, 2, 3], "local": "yes"}]})", "/steps/0/local: expects true or false"},
        {s + R"({"seconds": 1, "count_paused_frames": 1}]})", "/steps/0/count_paused_frames: expects true or false"},
        {s + R"({"drag_event": "Canvas/Knob"}]})", "/steps/0: needs \"position\" (the event's screen point [x, y])"},
        {s + R"({"drag_event": "Canvas/Knob", "position": [1]}]})", "/steps/0/position: expects a screen point [x, y]"},
        {s + R"({"expect_log": "x", "from": ""}]})", "/steps/0/from: expects a component type or an object path"},
        // the ad service's timings
        {R"({"ads": 5, "steps": []})", "/ads: expects an object of ad service timings, got 5"},
        {R"({"ads": {"video_seconds": 0}, "steps": []})", "/ads/video_seconds: expects real seconds, more than 0 and at most 3600"},
        {R"({"ads": {"reload_seconds": -1}, "steps": []})", "/ads/reload_seconds: expects real seconds from 0 to 3600"},
        {R"({"ads": {"video_length": 1}, "steps": []})", "/ads/video_length: unknown key in \"ads\" (video_seconds, reload_seconds)"},
        {s + R"({"end_video": "yes"}]})", "/steps/0/end_video: expects true or false"},
        // static fields and return values
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Reset", "returns": 1}]})",
         "/steps/0/returns: ScenarioProbe.Reset returns nothing"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "ScoreTimes", "argument": 2, "returns": true}]})",
         "/steps/0/returns: ScenarioProbe.ScoreTimes returns a number, got true"},
        {s + R"({"call": "M", "component": "ScenarioProbe", "operation": "Above", "argument": 2, "returns": 1}]})",
         "/steps/0/returns: ScenarioProbe.Above returns true or false, got 1"},
        {s + R"({"expect_static": "Nope", "field": "x", "equals": 1}]})", "/steps/0/expect_static: unknown component type 'Nope'"},
        {s + R"({"expect_static": "ScenarioProbe", "field": "score", "equals": 1}]})",
         "/steps/0/field: ScenarioProbe has no static field 'score' (static fields: shared)"},
        {s + R"({"expect_static": "ScenarioProbe", "field": "shared"}]})", "/steps/0: needs \"equals\" (the expected value)"},
        // what an object's parts are doing
        {s + R"({"expect_texture": "M"}]})", "/steps/0: needs \"equals\" (the texture's name)"},
        {s + R"({"expect_texture": "M", "equals": "x", "material": -1}]})", "/steps/0/material: expects a material index from 0"},
        {s + R"({"expect_particles_playing": "M", "equals": 1}]})", "/steps/0/equals: expects true or false, got 1"},
        {s + R"({"expect_animator": "M", "equals": 1}]})", "/steps/0: needs \"parameter\" (a parameter name)"},
        {s + R"({"expect_animator": "M", "parameter": "p"}]})", "/steps/0: needs \"equals\", or \"at_least\" and/or \"at_most\""},
        {s + R"({"expect_animator": "M", "parameter": "p", "equals": true, "tolerance": 1}]})",
         "/steps/0: a true or false \"equals\" takes no range and no tolerance"},
        {s + R"({"expect_audio_time": "M", "equals": 1, "at_most": 2}]})", "/steps/0: compares one way only"},
        {s + R"({"expect_destination": "M"}]})", "/steps/0: needs \"equals\" (the destination [x, y, z], or null for none)"},
        {s + R"({"expect_destination": "M", "equals": [1, 2]}]})", "/steps/0/equals: expects a point [x, y, z] or null"},
        // stand-in scenes
        {R"({"scenes": [], "steps": []})", "/scenes: expects an object of scene name: .json file"},
        {R"({"scenes": {"A": 3}, "steps": []})", "/scenes/A: expects a .json scene file beside the scenario, got 3"},
        {R"({"scenes": {"A": "a.txt"}, "steps": []})", "/scenes/A: expects a .json scene file in the scenario's folder"},
        {R"({"scenes": {"A": "/etc/a.json"}, "steps": []})", "/scenes/A: expects a .json scene file in the scenario's folder"},
        {R"({"scenes": {"A": "sub/../../a.json"}, "steps": []})", "no '..' out of it), got \"sub/../../a.json\""},
        {R"({"scenes": {"": "a.json"}, "steps": []})", "/scenes/: a scene name must not be empty"},
        // the scenario's own templates
        {R"({"templates": [], "steps": []})", "/templates: expects an object of name: template"},
        {R"({"templates": {"a/b": {}}, "steps": []})", "/templates/a~1b: a template name is a plain file name"},
        {R"({"templates": {"Box": 3}, "steps": []})", "/templates/Box: a template is one object"},
    };
    for (const auto& c : cases) {
        const ScenarioParse p = parse_scenario(c.text, "probe.json", ".");
        EXPECT_FALSE(p.ok) << c.text;
        // A fragment is enough, so a row can leave out the rest of a long message. The parsed text
        // and the real message are printed when it is not found.
        EXPECT_NE(p.error.find(c.error), std::string::npos) << c.text << "\n  got: " << p.error;
        // Searching backwards from position 0 can match at the very start or nowhere, so this
        // checks that the message opens with the scenario's name.
        EXPECT_EQ(p.error.rfind("probe.json: ", 0), 0u) << p.error;
    }
}

// Reads back the parsed Scenario itself. It shows the values used when keys are left out, the
// types that JSON values turn into, and how scene names are told from scene files.
TEST(ScenarioParse, DefaultsTypedPrefsAndSceneFiles) {
    // The folder passed in is "dir", and file paths are joined to it and tidied: sub/level.json
    // becomes dir/sub/level.json, and ../other.json climbs back out to other.json. MainMenu does
    // not end in .json and stays a scene name.
    const ScenarioParse p = parse_scenario(
        R"({"scene": "sub/level.json", "prefs": {"score": 750, "name": "x", "f": 0.5},
            "clock": "2026-12-23 10:00:00", "steps": [{"load_scene": "../other.json"}, {"load_scene": "MainMenu"},
            {"expect_scene": "MainMenu"}]})",
        "dir/s.json", "dir");
    ASSERT_TRUE(p.ok) << p.error;
    const Scenario& sc = p.scenario;
    // The text gives no frame_time, seed or online, so these are the defaults: 0.02 seconds is 50
    // frames to the second of game time.
    EXPECT_FLOAT_EQ(sc.frame_time, 0.02f);
    EXPECT_EQ(sc.seed, 1u);
    EXPECT_TRUE(sc.online);
    EXPECT_FALSE(sc.empty_store); // a store it was pointed at is never wiped unasked
    EXPECT_TRUE(sc.scene_is_file);
    EXPECT_EQ(sc.scene, "dir/sub/level.json");
    EXPECT_EQ(sc.clock, ticks_from_civil(2026, 12, 23, 10, 0, 0));
    // The count is checked first because the loop below would pass on an empty list without
    // comparing anything.
    ASSERT_EQ(sc.prefs.size(), 3u);
    // The type follows the JSON value: 750 is an integer, 0.5 a float and "x" a string. The map
    // spares the test from depending on the order of the parsed list, and at() throws on a key
    // that was not expected.
    const std::map<std::string, PrefValue> expected{
        {"score", PrefValue(750)}, {"name", PrefValue(std::string("x"))}, {"f", PrefValue(0.5f)}};
    for (const auto& pref : sc.prefs) EXPECT_EQ(pref.value, expected.at(pref.key)) << pref.key;
    EXPECT_EQ(sc.steps[0].target, "other.json");
    // For a load_scene step the flag is true when the target is a file and false when it is a
    // scene name.
    EXPECT_TRUE(sc.steps[0].flag);
    EXPECT_EQ(sc.steps[1].target, "MainMenu");
    EXPECT_FALSE(sc.steps[1].flag);
    // There are three steps, but loading a scene checks nothing, so expect_scene is the one that
    // counts.
    EXPECT_EQ(sc.expectation_count(), 1u);
}

TEST(ScenarioParse, DatesAreCheckedDayByDay) {
    // Three forms are read: a date with time to the second, a T in place of the space with the
    // seconds left out and taken as 0, and a date alone.
    EXPECT_EQ(ticks_from_date_text("2026-12-23 10:00:00"), ticks_from_civil(2026, 12, 23, 10, 0, 0));
    EXPECT_EQ(ticks_from_date_text("2026-12-23T10:05"), ticks_from_civil(2026, 12, 23, 10, 5, 0));
    EXPECT_EQ(ticks_from_date_text("2024-02-29"), ticks_from_civil(2024, 2, 29));
    // Each entry breaks one rule. 2023 is no leap year, though 29 February 2024 is accepted above;
    // month 13, hour 24, minute 60 and year 0 are out of range; single-digit months and days are
    // not padded; and a letter among the seconds spoils the whole text. A refused text gives a
    // result that tests false.
    for (const char* bad : {"2023-02-29", "2026-13-01", "2026-12-23 24:00:00", "2026-12-23 10:60", "0000-01-01",
                            "2026-1-1", "2026-12-23 10:00:0x", ""})
        EXPECT_FALSE(ticks_from_date_text(bad)) << bad;
}

TEST(ScenarioParse, ShippedScenariosParse) {
    // FPS_ASSETS_DIR is a macro the build has to define as the path of the assets folder.
    const std::filesystem::path root = FPS_ASSETS_DIR;
    // The demo is parsed and not run, so this notices renamed steps, components or fields but not
    // a run that would fail.
    const ScenarioParse demo = load_scenario_file((root / "scenarios" / "demo.json").string());
    EXPECT_TRUE(demo.ok) << demo.error;
    // A file that is not there comes back as a failed parse with a message, the same way as a
    // syntax error, so callers need one check for both.
    const ScenarioParse missing = load_scenario_file((root / "scenarios" / "no-such.json").string());
    EXPECT_FALSE(missing.ok);
    EXPECT_NE(missing.error.find("no-such.json: no such scenario file"), std::string::npos) << missing.error;
}

// ---- running -----------------------------------------------------------------------
TEST(ScenarioRun, DrivesTheSceneAndPasses) {
    // One run through most kinds of step. The score reaches 7 as 5 from the click on Add plus 2
    // from the call. The key is held for three frames and released before the fourth, so w_frames
    // is 3. The preferences come from the extra text and are compared with their types. "score" is
    // then deleted, found absent, set again and found to be 3, so later steps see what earlier
    // ones changed.
    const RunResult r = run_text(scenario_text(R"([
        {"expect_scene": "Probe"},
        {"click": "Canvas/Add"},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 2},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals": 7},
        {"expect_log": "probe score 7"},
        {"expect_no_log": "missing reference"},
        {"set_field": "Manager", "component": "ScenarioProbe", "field": "buddy", "value": "Mover/Tip"},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "buddy", "equals": "Mover/Tip"},
        {"read_field": "Manager", "component": "ScenarioProbe", "field": "score"},
        {"press": "Fire1"}, {"hold": "w"}, {"frames": 3}, {"release": "w"}, {"frames": 1},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "fire_downs", "equals": 1},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "w_frames", "equals": 3},
        {"pointer_press": [0, 0]}, {"pointer_drag": [100, 50], "over_frames": 4}, {"pointer_release": true}, {"frames": 1},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "drag_frames", "equals": 4},
        {"expect_active": "Canvas/Hidden/Button", "self": true, "in_hierarchy": false},
        {"expect_position": "Mover/Tip", "equals": [1, 3, 3]},
        {"expect_pref": "score", "equals": 750}, {"expect_pref": "f", "equals": 0.5},
        {"expect_pref": "name", "equals": "x"},
        {"delete_prefs": "score"}, {"expect_pref": "score", "absent": true},
        {"set_prefs": {"score": 3}}, {"expect_pref": "score", "equals": 3},
        {"expect_exists": "Mover/Tip", "count": 1}, {"expect_gone": "Mover/Nothing"},
        {"seconds": 0.5},
        {"expect_quit": false}
    ])", R"(, "prefs": {"score": 750, "name": "x", "f": 0.5})"));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;
    EXPECT_EQ(r.verdict.line.rfind("scenario PASSED: probe.json (", 0), 0u) << r.verdict.line;
    // Counts the steps whose name begins with expect_; clicks, calls, input, waiting and
    // read_field are left out. A step of that kind added to the list above changes this number.
    EXPECT_EQ(r.verdict.expectations_checked, 18u);
    // read_field checks nothing and writes the value to the output stream, which is why this line
    // is looked for in the printed text and not in the verdict.
    EXPECT_NE(r.printed.find("scenario: ScenarioProbe.score on 'Manager' = 7"), std::string::npos) << r.printed;
}

// Each row makes one step fail and looks for a fragment of the verdict, which names the step, its
// kind and the reason. The fragments are the messages a scenario writer sees, so a reworded
// message has to be changed here as well.
TEST(ScenarioRun, FirstFailureStopsTheRunWithAClearVerdict) {
    struct Case {
        std::string steps;
        std::string verdict;
    };
    // Verdicts count steps from 1. The row that sets "buddy" to Ghost shows both ways of counting:
    // step 1 in the verdict, /steps/0/value in the message carried inside it. With a time scale of
    // 0, "seconds" fails instead of running on without end. When count_paused_frames is true the
    // same wait gets through, and the third step fails in its place. A preference holding int 750
    // does not equal float 750. An index counts from 0, so index 1 asks for a second object.
    const Case cases[] = {
        {R"([{"frames": 1}, {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals": 3}, {"frames": 1}])",
         "scenario FAILED: probe.json: step 2 (expect_field): ScenarioProbe.score on 'Manager' is 0, expected 3"},
        {R"([{"click": "Canvas/Locked"}])", "step 1 (click): button 'Canvas/Locked' did not react: 'Canvas/Locked' is not interactable"},
        {R"([{"click": "Canvas/Hidden/Button"}])", "did not react: 'Canvas/Hidden/Button' is inactive"},
        {R"([{"click": "Nowhere"}])", "step 1 (click): no object at 'Nowhere'"},
        {R"([{"click": "Manager"}])", "'Manager' has no Button"},
        {R"([{"call": "Mover", "component": "ScenarioProbe", "operation": "Reset"}])", "'Mover' has no ScenarioProbe"},
        {R"([{"time_scale": 0}, {"seconds": 1}])", "step 2 (seconds): game time stopped at 0.000 of 1 s: time scale is 0"},
        {R"([{"time_scale": 0}, {"seconds": 1, "count_paused_frames": true}, {"expect_time_scale": 1}])",
         "step 3 (expect_time_scale): the time scale is 0, expected 1"},
        {R"([{"set_prefs": {"n": 750}}, {"expect_pref": "n", "equals": 750.0}])",
         "preference 'n' is int 750, expected float 750"},
        {R"([{"expect_pref": "n", "equals": "x"}])", "preference 'n' is absent, expected string \"x\""},
        {R"([{"expect_gone": "Mover/Tip"}])", "'Mover/Tip' still exists (1 objects)"},
        {R"([{"expect_scene": "MainMenu"}])", "current scene is 'Probe', expected 'MainMenu'"},
        {R"([{"expect_active": "Canvas/Hidden", "self": true}])", "'Canvas/Hidden' is inactive itself, expected active"},
        {R"([{"expect_position": "Mover", "equals": [1, 2, 3.1]}])", "'Mover' is at (1, 2, 3), expected (1, 2, 3.1)"},
        {R"([{"expect_log": "never said"}])", "no log line contains 'never said'"},
        {R"([{"expect_no_log": "Scene loaded"}])", "a log line contains 'Scene loaded': Scene loaded: Probe"},
        {R"([{"set_field": "Manager", "component": "ScenarioProbe", "field": "buddy", "value": "Ghost"}])",
         "step 1 (set_field): /steps/0/value: field 'buddy': no object at path 'Ghost'"},
        {R"([{"load_scene": "No Such Scene"}])", "no scene named 'No Such Scene' in the scene index"},
        {R"([{"expect_activity_indicator": true}])", "the activity indicator is not running, expected running"},
        {R"([{"expect_opened_urls": ["https://example.org"]}])", "opened addresses are none"},
        {R"([{"set_clock": "0001-01-01"}, {"advance_clock": -1}])", "the device clock would leave the years 1 to 9999"},
        {R"([{"touch_drag": [5, 5], "finger": 2}])", "step 1 (touch_drag): finger 2 is not down"},
        {R"([{"touch_release": true}])", "step 1 (touch_release): finger 1 is not down"},
        {R"([{"touch": "Manager"}])", "step 1 (touch): 'Manager' has no RectTransform to touch"},
        {R"([{"set_active": "Nowhere", "value": false}])", "step 1 (set_active): no object at 'Nowhere'"},
        {R"([{"end_video": true}])", "step 1 (end_video): no rewarded video is showing"},
        {R"([{"expect_texture": "Mover", "equals": "white"}])", "'Mover' has no MeshRenderer"},
        {R"([{"expect_particles_playing": "Mover", "equals": true}])", "'Mover' has no ParticleSystem"},
        {R"([{"expect_animator": "Mover", "parameter": "p", "equals": 1}])", "'Mover' has no Animator"},
        {R"([{"expect_destination": "Mover", "equals": null}])", "'Mover' has no NavMeshAgent"},
        {R"([{"expect_audio_time": "Nowhere", "at_least": 0}])", "no object at 'Nowhere'"},
        {R"([{"drag_event": "Canvas/Add", "position": [1, 2]}])", "step 1 (drag_event): 'Canvas/Add' has no drag handler"},
        {R"([{"drag_event": "Canvas/Hidden/Button", "position": [1, 2]}])", "'Canvas/Hidden/Button' is inactive"},
        {R"([{"expect_active": "Mover", "index": 1, "self": true}])",
         "no object at 'Mover' with index 1 (1 objects there, from index 0)"},
    };
    for (const auto& c : cases) {
        // Every row has its own engine, so a time scale or preference set by one row cannot affect
        // the next.
        const RunResult r = run_text(scenario_text(c.steps));
        // 1 and not 2: the scenario parsed and its scene loaded, and a step failed during the run.
        EXPECT_EQ(r.verdict.exit_code, 1) << c.steps;
        EXPECT_NE(r.verdict.line.find(c.verdict), std::string::npos) << c.steps << "\n  got: " << r.verdict.line;
    }
    // Nothing after the failing step runs.
    const RunResult stopped = run_text(scenario_text(R"([{"expect_scene": "Other"}, {"frames": 1}])"));
    // The failed step is included in the count, and the "frames" step after it is not reached.
    EXPECT_EQ(stopped.verdict.steps_run, 1u);
}

// A passing run first, then rows that make the same kinds of step fail. The later steps depend on
// the score, log lines and drag counts left by earlier ones, so a step put in the middle shifts
// the numbers given in "since_step".
TEST(ScenarioRun, CountsLogsWaitsAndReadsRotationsScaleAndListener) {
    // Two AddScore calls give two log lines by step 3, and the call in step 4 adds one more, so
    // counting after step 3 finds 1 and after step 6 finds 0. Rotations are compared as
    // orientations, not number by number: [0, -270, 360] is the same turn as [0, 90, 0]. Tip reads
    // [30, 0, 0] locally and [30, 90, 0] in the world, because Mover's turn comes on top.
    const RunResult r = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"expect_log": "probe score", "count": 2},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"expect_log": "probe score", "count": 1, "since_step": 3},
        {"expect_log": "probe score 3", "since_step": 3},
        {"expect_no_log": "probe score 1", "since_step": 3},
        {"expect_log": "probe score", "count": 0, "since_step": 6},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "Aim", "argument": [1, 2, 3]},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "point", "equals": [1, 2, 3]},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "Impact", "arguments": [[4, 5, 6], [0, 1, 0], 2]},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "point", "equals": [4, 5, 6]},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "normal", "equals": [0, 2, 0]},
        {"expect_rotation": "Mover", "equals": [0, 90, 0]},
        {"expect_rotation": "Mover", "equals": [0, -270, 360], "tolerance": 0.01},
        {"expect_rotation": "Mover/Tip", "equals": [30, 0, 0], "local": true},
        {"expect_rotation": "Mover/Tip", "equals": [30, 90, 0]},
        {"expect_time_scale": 1},
        {"time_scale": 0.5},
        {"expect_time_scale": 0.5},
        {"expect_listener_paused": false},
        {"time_scale": 1},
        {"hold": "w"},
        {"until": {"expect_field": "Manager", "component": "ScenarioProbe", "field": "w_frames", "equals": 3},
         "max_seconds": 5},
        {"release": "w"},
        {"pointer_press": [700, 100]},
        {"pointer_drag": [720, 110], "over_frames": 1},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "equals": 1},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "last", "equals": [720, 110, 0]},
        {"pointer_drag": [740, 120], "over_frames": 1},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "equals": 2},
        {"pointer_release": true}, {"frames": 1},
        {"pointer_move": [10, 10]},
        {"drag_event": "Canvas/Knob", "position": [705, 95]},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "equals": 3},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "last", "equals": [705, 95, 0]},
        {"expect_recorder": "ui", "contains": "drag event Canvas/Knob at (705,95"}
    ])"));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;
    // Waiting took the 3 frames it needed; each drag ran its frame after the press's.
    EXPECT_NE(r.verdict.line.find(" 7 frames)"), std::string::npos) << r.verdict.line;

    struct Case {
        std::string steps;
        std::string verdict;
    };
    // "since_step" leaves out lines written during the named step itself. In the second row the
    // line belongs to step 1 and is not found; in the third it comes from step 2, after step 1,
    // and so breaks expect_no_log. Waiting 0.1 seconds at 0.02 per frame is 5 frames. An "until"
    // that times out repeats the message of the expectation inside it, and one that waits while
    // the time scale is 0 ends with the same message as "seconds".
    const Case cases[] = {
        {R"([{"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
             {"expect_log": "probe score", "count": 2}])",
         "step 2 (expect_log): 1 log lines contain 'probe score', expected 2"},
        {R"([{"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
             {"frames": 1}, {"expect_log": "probe score", "since_step": 1}])",
         "step 3 (expect_log): no log line after step 1 contains 'probe score'"},
        {R"([{"frames": 1}, {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
             {"expect_no_log": "probe score", "since_step": 1}])",
         "a log line after step 1 contains 'probe score': probe score 1"},
        {R"([{"expect_rotation": "Mover", "equals": [0, 80, 0]}])",
         "'Mover' has world rotation (0, 90, 0), expected (0, 80, 0): 10 degrees apart (tolerance 0.1)"},
        {R"([{"expect_rotation": "Mover/Tip", "equals": [30, 90, 0], "local": true}])", "has local rotation (30, 0, 0)"},
        {R"([{"expect_time_scale": 0}])", "the time scale is 1, expected 0"},
        {R"([{"expect_listener_paused": true}])", "the listener is not paused, expected paused"},
        {R"([{"until": {"expect_scene": "Other"}, "max_seconds": 0.1}])",
         "step 1 (until): still not so after 0.100 s (5 frames): current scene is 'Probe', expected 'Other'"},
        {R"([{"time_scale": 0}, {"until": {"expect_scene": "Other"}, "max_seconds": 1}])",
         "step 2 (until): game time stopped at 0.000 of 1 s: time scale is 0"},
    };
    for (const auto& c : cases) {
        const RunResult f = run_text(scenario_text(c.steps));
        EXPECT_EQ(f.verdict.exit_code, 1) << c.steps;
        EXPECT_NE(f.verdict.line.find(c.verdict), std::string::npos) << c.steps << "\n  got: " << f.verdict.line;
    }
}

// Live values against each other, against themselves earlier, and ranges.
TEST(ScenarioRun, ComparesLiveValuesWithEachOtherEarlierValuesAndRanges) {
    // "best" and "same" are equal integers, "f" is a float and "name" is text, which gives the
    // rows below equal, different and non-numeric values to compare.
    const std::string prefs = R"(, "prefs": {"best": 5, "same": 5, "f": 0.5, "name": "x"})";
    // Ranges include their ends: a score of 5 passes at_least 5 with at_most 5, and 0.5 passes
    // at_most 0.5. "unchanged_since_step" compares with the value at the end of the named step, so
    // step 8 compares the score with the 5 left by step 1, not with the 0 the scene began with. A
    // preference that was absent then and is absent now counts as unchanged, which is why
    // "nothing" is checked before it is set.
    const RunResult r = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 5},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals_pref": "best"},
        {"expect_pref": "best", "equals_field": {"object": "Manager", "component": "ScenarioProbe", "field": "score"}},
        {"expect_pref": "best", "equals_pref": "same"},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "at_least": 5, "at_most": 5},
        {"expect_pref": "f", "at_most": 0.5},
        {"frames": 2},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "unchanged_since_step": 1},
        {"expect_pref": "nothing", "unchanged_since_step": 1},
        {"set_prefs": {"nothing": 1}},
        {"expect_pref": "best", "unchanged_since_step": 1},
        {"until": {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "unchanged_since_step": 4},
         "max_seconds": 1},
        {"set_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "value": 5},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags",
         "equals_field": {"object": "Manager", "component": "ScenarioProbe", "field": "score"}}
    ])", prefs));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;

    struct Case {
        std::string steps;
        std::string verdict;
    };
    // Preferences are compared with their type, so replacing int 5 by 5.0 counts as a change. An
    // "equals_field" without a component uses the type named in the step itself. Something that
    // did not exist at the earlier step is a failure and not a match: the copy made in step 2 has
    // no value at the end of step 1. An absent preference likewise gives nothing to equal, and
    // text such as "idle" fits no numeric range.
    const Case cases[] = {
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals_pref": "best"}])",
         "ScenarioProbe.score on 'Manager' is 0, expected 5 (preference 'best')"},
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals_pref": "gone"}])",
         "preference 'gone' is absent, so ScenarioProbe.score on 'Manager' has nothing to equal"},
        {R"([{"set_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "value": 2},
             {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score",
              "equals_field": {"object": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags"}}])",
         "step 2 (expect_field): ScenarioProbe.score on 'Manager' is 0, expected 2 (ScenarioDragProbe.drags on 'Canvas/Knob')"},
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "score",
              "equals_field": {"object": "Nowhere", "field": "score"}}])", "no object at 'Nowhere'"},
        {R"([{"frames": 1}, {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 2},
             {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "unchanged_since_step": 1}])",
         "step 3 (expect_field): ScenarioProbe.score on 'Manager' is 2, was 0 at the end of step 1"},
        {R"([{"frames": 1}, {"set_prefs": {"best": 6}}, {"expect_pref": "best", "unchanged_since_step": 1}])",
         "preference 'best' is int 6, was int 5 at the end of step 1"},
        {R"([{"frames": 1}, {"set_prefs": {"best": 5.0}}, {"expect_pref": "best", "unchanged_since_step": 1}])",
         "preference 'best' is float 5, was int 5 at the end of step 1"},
        {R"([{"frames": 1}, {"call": "Manager", "component": "ScenarioProbe", "operation": "Copy", "argument": 1},
             {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "index": 1,
              "unchanged_since_step": 1}])", "step 3 (expect_field): at the end of step 1: no object at 'Manager' with index 1"},
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "at_least": 1}])",
         "ScenarioProbe.score on 'Manager' is 0, expected at least 1"},
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "at_least": 1, "at_most": 3}])",
         "is 0, expected 1 to 3"},
        {R"([{"expect_field": "Manager", "component": "ScenarioProbe", "field": "label", "at_most": 3}])",
         "ScenarioProbe.label on 'Manager' is \"idle\", not a number"},
        {R"([{"expect_pref": "best", "at_most": 4}])", "preference 'best' is int 5, expected at most 4"},
        {R"([{"expect_pref": "name", "at_most": 4}])", "preference 'name' is string \"x\", not a number"},
        {R"([{"expect_pref": "best", "equals_pref": "f"}])", "preference 'best' is int 5, expected float 0.5 (preference 'f')"},
        {R"([{"expect_pref": "gone", "at_least": 1}])", "preference 'gone' is absent"},
    };
    for (const auto& c : cases) {
        // The preferences are passed to every row, so they are set to the same values before each
        // run, whatever an earlier row did to them.
        const RunResult f = run_text(scenario_text(c.steps, prefs));
        EXPECT_EQ(f.verdict.exit_code, 1) << c.steps;
        EXPECT_NE(f.verdict.line.find(c.verdict), std::string::npos) << c.steps << "\n  got: " << f.verdict.line;
    }
}

// How many are active, what an object has, where it is locally and per axis,
// and recorder lines counted since a step.
TEST(ScenarioRun, CountsActiveObjectsComponentsTagsPositionsAndRecorderLines) {
    // The first count is 2: Manager and Mover are active, the hidden button is inactive through
    // its parent, and a path with no object simply does not count. Tip is at (1, 3, 3), so the
    // expected [1.04, 3, 2.99] is off by 0.04, 0 and 0.01, within 0.05, 0 and 0.02. The clicks are
    // steps 7, 8 and 10, so counting after step 9 finds one line and after step 10 none.
    const RunResult r = run_text(scenario_text(R"([
        {"expect_active_count": ["Manager", "Mover", "Canvas/Hidden/Button", "Nowhere"], "equals": 2},
        {"expect_component": "Manager", "component": "ScenarioProbe"},
        {"expect_component": "Mover", "component": "ScenarioProbe", "present": false},
        {"expect_tag": "Mover", "equals": "Untagged"},
        {"expect_position": "Mover/Tip", "equals": [0, 1, 0], "local": true},
        {"expect_position": "Mover/Tip", "equals": [1.04, 3, 2.99], "tolerance": [0.05, 0, 0.02]},
        {"click": "Canvas/Add"},
        {"click": "Canvas/Add"},
        {"expect_recorder": "ui", "contains": "click Canvas/Add", "count": 2},
        {"click": "Canvas/Add"},
        {"expect_recorder": "ui", "contains": "click Canvas/Add", "count": 1, "since_step": 9},
        {"expect_recorder": "ui", "not_contains": "click", "since_step": 10},
        {"until": {"expect_recorder": "ui", "contains": "click", "count": 0, "since_step": 11}, "max_seconds": 1}
    ])"));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;

    struct Case {
        std::string steps;
        std::string verdict;
    };
    // "present": false still needs the object to exist: a path to nowhere fails instead of passing
    // as an object without the component. A tolerance given as three numbers is applied to each
    // axis by itself, so a z that is 0.1 off fails against 0.05 even though x and y have a whole
    // unit to spare.
    const Case cases[] = {
        {R"([{"expect_active_count": ["Manager", "Canvas/Hidden/Button"], "equals": 2}])",
         "1 of them are active, expected 2 (active: 'Manager')"},
        {R"([{"expect_component": "Mover", "component": "ScenarioProbe"}])", "'Mover' has no ScenarioProbe"},
        {R"([{"expect_component": "Manager", "component": "ScenarioProbe", "present": false}])",
         "'Manager' has a ScenarioProbe, expected none"},
        {R"([{"expect_component": "Nowhere", "component": "ScenarioProbe", "present": false}])", "no object at 'Nowhere'"},
        {R"([{"expect_tag": "Mover", "equals": "Player"}])", "'Mover' is tagged 'Untagged', expected 'Player'"},
        {R"([{"expect_position": "Mover/Tip", "equals": [0, 1, 0]}])", "'Mover/Tip' is at (1, 3, 3), expected (0, 1, 0)"},
        {R"([{"expect_position": "Mover/Tip", "equals": [0, 1.5, 0], "local": true}])",
         "'Mover/Tip' is at (0, 1, 0) (local), expected (0, 1.5, 0) within 0.001"},
        {R"([{"expect_position": "Mover/Tip", "equals": [1, 3, 3.1], "tolerance": [1, 1, 0.05]}])",
         "'Mover/Tip' is at (1, 3, 3), expected (1, 3, 3.1) within (1, 1, 0.05) on each axis"},
        {R"([{"click": "Canvas/Add"}, {"expect_recorder": "ui", "contains": "click", "count": 2}])",
         "1 lines of recorder 'ui' contain 'click', expected 2"},
        {R"([{"click": "Canvas/Add"}, {"frames": 1}, {"expect_recorder": "ui", "contains": "click", "since_step": 1}])",
         "no line of recorder 'ui' after step 1 contains 'click' (0 lines)"},
        {R"([{"frames": 1}, {"click": "Canvas/Add"}, {"expect_recorder": "ui", "not_contains": "click", "since_step": 1}])",
         "recorder 'ui' has a line after step 1 containing 'click': click Canvas/Add"},
    };
    for (const auto& c : cases) {
        const RunResult f = run_text(scenario_text(c.steps));
        EXPECT_EQ(f.verdict.exit_code, 1) << c.steps;
        EXPECT_NE(f.verdict.line.find(c.verdict), std::string::npos) << c.steps << "\n  got: " << f.verdict.line;
    }
}

// What an operation returns, and a type's static fields.
TEST(ScenarioRun, ChecksReturnValuesAndStaticFields) {
    // The value is static and may have been left changed by an earlier test or repetition, so it
    // is set before the run instead of assumed.
    ScenarioProbe::shared = 3;
    // With a score of 4, ScoreTimes(3) returns 12, Above(3) is true and Above(4) false. The static
    // field is then checked by value, by range and against the end of step 1.
    const RunResult r = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 4},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "ScoreTimes", "argument": 3, "returns": 12},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "Above", "argument": 3, "returns": true},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "Above", "argument": 4, "returns": false},
        {"expect_static": "ScenarioProbe", "field": "shared", "equals": 3},
        {"expect_static": "ScenarioProbe", "field": "shared", "at_least": 1, "at_most": 3},
        {"expect_static": "ScenarioProbe", "field": "shared", "unchanged_since_step": 1}
    ])"));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;
    // A new engine means the score is 0 again, so the call returns 0 * 3 = 0 and the verdict shows
    // both numbers.
    const RunResult wrong = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "ScoreTimes", "argument": 3, "returns": 47}])"));
    EXPECT_NE(wrong.verdict.line.find("ScenarioProbe.ScoreTimes on 'Manager' returned 0, expected 47"), std::string::npos)
        << wrong.verdict.line;
    // A button binding can still call an operation that returns a value.
    const ComponentType* probe = Registry::global().find("ScenarioProbe");
    // The pointer is used on the next lines, so the test has to stop here if the type is not
    // registered.
    ASSERT_NE(probe, nullptr);
    ASSERT_TRUE(probe->operation("ScoreTimes")->invoke_args);
    // Marks an operation whose result is true or false, which is what lets the parser refuse
    // "returns": 1 for Above.
    EXPECT_TRUE(probe->operation("Above")->returns_flag);
    // Set before the engine is made: starting an engine and loading the scene must leave static
    // values alone, so the run sees 5 and fails.
    ScenarioProbe::shared = 5;
    const RunResult changed = run_text(scenario_text(R"([{"expect_static": "ScenarioProbe", "field": "shared", "equals": 3}])"));
    EXPECT_NE(changed.verdict.line.find("ScenarioProbe.shared (static) is 5, expected 3"), std::string::npos)
        << changed.verdict.line;
    // Puts back the value from the definition for the tests that follow in this process.
    ScenarioProbe::shared = 3;
}

// Log lines by who wrote them: a component type or its object's path.
TEST(ScenarioRun, LogLinesByTheirSource) {
    // AddScore logs through its component, so the line can be found both by the type,
    // ScenarioProbe, and by the object's path, Manager. The loading line was not written by the
    // probe, so filtering by ScenarioProbe leaves it out. There are two score lines by the end,
    // and "since_step" 6 together with the source leaves the one from step 7.
    const RunResult r = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"expect_log": "probe score", "from": "ScenarioProbe", "count": 1},
        {"expect_log": "probe score 1", "from": "Manager"},
        {"expect_no_log": "probe score", "from": "ScenarioDragProbe"},
        {"expect_no_log": "probe score", "from": "Mover"},
        {"expect_no_log": "Scene loaded", "from": "ScenarioProbe"},
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"expect_log": "probe score", "from": "ScenarioProbe", "count": 1, "since_step": 6}
    ])"));
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;
    // A misspelt source matches no line at all, so expect_no_log would pass whatever happened. The
    // name is therefore looked up first, and an unknown one is a failure of its own.
    const RunResult typo = run_text(scenario_text(R"([{"expect_no_log": "probe", "from": "ScenarioPorbe"}])"));
    EXPECT_NE(typo.verdict.line.find("step 1 (expect_no_log): \"from\": no component type or object 'ScenarioPorbe'"),
              std::string::npos)
        << typo.verdict.line;
    // Mover exists but wrote nothing, so the filter is accepted and the step fails in the ordinary
    // way, with a message that names the source.
    const RunResult other = run_text(scenario_text(R"([
        {"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 1},
        {"expect_log": "probe score", "from": "Mover"}])"));
    EXPECT_NE(other.verdict.line.find("no log line from 'Mover' contains 'probe score'"), std::string::npos)
        << other.verdict.line;
}

// Two objects of one name: "index" picks one for every step that names an
// object; set_active switches it as game code would.
TEST(ScenarioRun, IndexPicksAmongObjectsOfOneNameAndSetActiveSwitchesIt) {
    // Scenes refuse a repeated path; copies made while playing repeat names.
    const std::string twins = R"({"scene": {"objects": [
        {"name": "Twin", "position": [1, 0, 0], "components": [{"type": "ScenarioProbe", "score": 1}],
         "children": [{"name": "Eye"}]}]}, "steps": [
        {"call": "Twin", "component": "ScenarioProbe", "operation": "Copy", "argument": 1}, )";
    // The shared opening ends after the Copy call, with a comma, so the added text goes on with
    // steps and closes the list. The original is at x = 1 with score 1; the copy is at x = 2 with
    // score 2, and 7 after the call adds 5. Without "index" a step means the original. Switching
    // the copy off leaves its Eye active in itself but not in the hierarchy, and both objects
    // still count as existing.
    const RunResult r = run_text(twins + R"(
        {"expect_field": "Twin", "index": 1, "component": "ScenarioProbe", "field": "score", "equals": 2},
        {"call": "Twin", "index": 1, "component": "ScenarioProbe", "operation": "AddScore", "argument": 5},
        {"expect_field": "Twin", "component": "ScenarioProbe", "field": "score", "equals": 1},
        {"expect_field": "Twin", "index": 1, "component": "ScenarioProbe", "field": "score", "equals": 7},
        {"expect_position": "Twin", "index": 1, "equals": [2, 0, 0]},
        {"set_active": "Twin", "index": 1, "value": false},
        {"expect_active": "Twin", "self": true},
        {"expect_active": "Twin", "index": 1, "self": false},
        {"expect_active": "Twin/Eye", "index": 1, "self": true, "in_hierarchy": false},
        {"expect_active": "Twin/Eye", "in_hierarchy": true},
        {"expect_exists": "Twin", "count": 2},
        {"set_active": "Twin", "index": 1, "value": true},
        {"expect_active": "Twin/Eye", "index": 1, "in_hierarchy": true}
    ]})");
    EXPECT_EQ(r.verdict.exit_code, 0) << r.verdict.line;
    // The copy stands at x = 2, and the original would satisfy this position. The failure
    // therefore shows that the index was used and not ignored.
    const RunResult wrong = run_text(twins + R"({"expect_position": "Twin", "index": 1, "equals": [1, 0, 0]}]})");
    EXPECT_NE(wrong.verdict.line.find("'Twin' is at (2, 0, 0), expected (1, 0, 0)"), std::string::npos)
        << wrong.verdict.line;
}

// A scenario's own templates: inline and in a folder beside it, before the
// game's, and a name in two places is refused before the run.
TEST(ScenarioRun, TemplatesBesideTheScenario) {
    // Stands for the game's own assets folder. The engine gets this one, while the scenario file
    // and its templates live in the second folder, so the two sources stay apart.
    core_test::TempDir assets;
    assets.write("templates/Crate.json", R"({"name": "Crate"})");
    core_test::TempDir here;
    // Found through the templates folder next to the scenario file, without being mentioned in the
    // scenario. Its label, "t", shows in the first step which file the object came from.
    here.write("templates/Target.json", R"({"name": "Target", "components": [{"type": "ScenarioProbe", "label": "t"}]})");
    // T1 is built from the template in the folder and renamed. Dummy comes from whatever templates
    // text the run is given, and the override then sets its score to 4.
    const std::string scene = R"("scene": {"objects": [{"template": "Target", "name": "T1"},
        {"template": "Dummy", "overrides": [{"component": "ScenarioProbe", "fields": {"score": 4}}]}]})";
    const std::string steps = R"("steps": [
        {"expect_field": "T1", "component": "ScenarioProbe", "field": "label", "equals": "t"},
        {"expect_field": "Dummy", "component": "ScenarioProbe", "field": "score", "equals": 4}]})";
    // Writes the scenario file again for each call and loads it from disk, because the
    // neighbouring templates folder is found from the file's place. The templates text needs a
    // comma at its end, since the steps follow directly. A parse error is turned into a verdict
    // with code 2, so the checks below treat a refusal while parsing and one during set-up alike.
    auto run = [&](const std::string& templates) {
        here.write("s.json", "{" + scene + ", " + templates + steps);
        ScenarioParse p = load_scenario_file((here.path() / "s.json").string());
        if (!p.ok) return ScenarioVerdict{2, p.error};
        Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .assets_root = assets.path(), .log_echo = false});
        std::ostringstream out;
        return run_scenario(e, p.scenario, out);
    };
    const ScenarioVerdict ok = run(R"("templates": {"Dummy": {"name": "Dummy", "components": [{"type": "ScenarioProbe"}]}},)");
    EXPECT_EQ(ok.exit_code, 0) << ok.line;

    // Dummy is defined here too, which leaves the repeated name Crate as the thing to complain
    // about. It does not matter that this Dummy has no probe, since the refusal comes before the
    // scene's steps are played.
    const ScenarioVerdict game_has_it = run(R"("templates": {"Dummy": {"name": "Dummy"}, "Crate": {"name": "Crate"}},)");
    EXPECT_EQ(game_has_it.exit_code, 2);
    EXPECT_NE(game_has_it.line.find("s.json: /templates/Crate: template 'Crate' is also one of the game's"),
              std::string::npos)
        << game_has_it.line;

    // This time the clash is within the scenario: Target is given inline and also lies in the
    // folder beside it. Neither one wins.
    const ScenarioVerdict twice = run(R"("templates": {"Dummy": {"name": "Dummy"}, "Target": {"name": "Target"}},)");
    EXPECT_EQ(twice.exit_code, 2);
    EXPECT_NE(twice.line.find("/templates/Target: template 'Target' is also in "), std::string::npos) << twice.line;

    // The message is made of two parts: where the template stands in the scenario, and the path
    // inside the template where loading stopped.
    const ScenarioVerdict broken = run(R"("templates": {"Dummy": {"name": "Dummy", "components": [{"type": "Nope"}]}},)");
    EXPECT_EQ(broken.exit_code, 2);
    EXPECT_NE(broken.line.find("/templates/Dummy: template does not load: "), std::string::npos) << broken.line;
    EXPECT_NE(broken.line.find("/components/0/type: unknown component type 'Nope'"), std::string::npos) << broken.line;
}

// A stand-in scene is read wherever the scene is loaded by name, and keeps
// the name; a stand-in for no indexed scene, or a missing file, stops the run.
TEST(ScenarioRun, StandInScenesReplaceLoadsByName) {
    // The game side has two scenes listed in an index by name. The object names GameMenu,
    // GameLevel and OwnLevel differ, so finding one of them tells which file was read.
    core_test::TempDir assets;
    assets.write("scenes/scenes.json", R"({"first": "Menu", "scenes": {"Menu": "menu.json", "Level": "level.json"}})");
    assets.write("scenes/menu.json", R"({"objects": [{"name": "GameMenu"}]})");
    assets.write("scenes/level.json", R"({"objects": [{"name": "GameLevel"}]})");
    core_test::TempDir here;
    // The replacement lies in a folder below the scenario, so its path is relative to the scenario
    // file and not to the assets.
    here.write("sub/level.json", R"({"objects": [{"name": "OwnLevel"}]})");
    auto run = [&](const std::string& scenes) {
        here.write("s.json", R"({"scene": "Menu", "scenes": )" + scenes + R"(, "steps": [
            {"expect_exists": "GameMenu"}, {"load_scene": "Level"}, {"frames": 1},
            {"expect_scene": "Level"}, {"expect_exists": "OwnLevel"}, {"expect_gone": "GameLevel"}]})");
        ScenarioParse p = load_scenario_file((here.path() / "s.json").string());
        // As with the templates, a failed parse becomes code 2, so both kinds of refusal can be
        // checked in the same way.
        if (!p.ok) return ScenarioVerdict{2, p.error};
        Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .assets_root = assets.path(), .log_echo = false});
        std::ostringstream out;
        return run_scenario(e, p.scenario, out);
    };
    const ScenarioVerdict ok = run(R"({"Level": "sub/level.json"})");
    EXPECT_EQ(ok.exit_code, 0) << ok.line;
    const ScenarioVerdict unknown = run(R"({"Levle": "sub/level.json"})");
    EXPECT_EQ(unknown.exit_code, 2);
    EXPECT_NE(unknown.line.find("s.json: /scenes/Levle: no scene named 'Levle' in the scene index"), std::string::npos)
        << unknown.line;
    // Here the name is right and the file is missing. The message points at the entry in "scenes"
    // and not at the step that would load it.
    const ScenarioVerdict missing = run(R"({"Level": "sub/nothing.json"})");
    EXPECT_EQ(missing.exit_code, 2);
    EXPECT_NE(missing.line.find("/scenes/Level: no scene file '"), std::string::npos) << missing.line;
}

TEST(ScenarioRun, FrameBudgetAndBrokenSceneAreReported) {
    // Five frames against a budget of three: the run is cut off inside the step and counts as
    // failed with code 1, so a scenario cannot go on for ever.
    const RunResult over = run_text(scenario_text(R"([{"frames": 5}])"), ScenarioLimits{.max_frames = 3});
    EXPECT_EQ(over.verdict.exit_code, 1);
    EXPECT_NE(over.verdict.line.find("frame budget of 3 frames"), std::string::npos) << over.verdict.line;

    // The scenario itself parses, since the inline scene's components are not looked at until it
    // is loaded. That is a set-up error with code 2, and it happens even though there are no steps
    // to run.
    const RunResult broken = run_text(R"({"scene": {"objects": [{"name": "A", "components": [{"type": "Nope"}]}]}, "steps": []})");
    EXPECT_EQ(broken.verdict.exit_code, 2);
    EXPECT_EQ(broken.verdict.line.rfind("probe.json: /scene: the inline scene does not load", 0), 0u) << broken.verdict.line;
}

TEST(ScenarioRun, SettingsReachTheEngineBeforeTheScene) {
    // Parsed once and used twice: without its steps, to see the settings alone, and then whole, to
    // see the steps act on top of them.
    ScenarioParse p = parse_scenario(
        scenario_text(R"([{"advance_clock": 3600}, {"online": true}])",
                      R"(, "clock": "2026-12-23 10:00:00", "online": false, "seed": 7, "empty_store": true)"),
        "probe.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    // Put in before the run so that "empty_store" has something to remove. The parser's default
    // for it is false, so the scenario has to ask for this.
    e.prefs().set_int("left over", 1);
    std::ostringstream out;
    // Stop before the steps: only the settings apply.
    Scenario settings_only = p.scenario;
    // The first step would move the clock on by an hour and the second would switch the network
    // on, so leaving them in would hide whether the settings had been applied.
    settings_only.steps.clear();
    ASSERT_EQ(run_scenario(e, settings_only, out).exit_code, 0);
    EXPECT_EQ(e.device().local_ticks(), ticks_from_civil(2026, 12, 23, 10, 0, 0));
    EXPECT_FALSE(e.device().internet_reachable());
    EXPECT_FALSE(e.prefs().has_key("left over"));
    // The engine was made with seed 1 and the scenario asks for 7. The first number drawn must
    // equal the first one of a new generator with seed 7, so the run has to seed the engine again
    // and leave the sequence untouched up to here.
    Random seeded(7);
    EXPECT_EQ(e.random().range(0, 1 << 30), seeded.range(0, 1 << 30));

    // A second engine, because the first already has the settings applied. 3600 seconds after
    // 10:00 is 11:00, and the step's "online": true replaces the setting's false.
    Engine e2(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    ASSERT_EQ(run_scenario(e2, p.scenario, out).exit_code, 0);
    EXPECT_EQ(e2.device().local_ticks(), ticks_from_civil(2026, 12, 23, 11, 0, 0));
    EXPECT_TRUE(e2.device().internet_reachable());
}

TEST(ScenarioRun, AdTimingsReachTheAdService) {
    // No steps are needed: the timings are settings and take effect as the run is set up. A reload
    // time of 0 is allowed, whereas the parser refuses a video length of 0.
    ScenarioParse p = parse_scenario(scenario_text("[]", R"(, "ads": {"video_seconds": 1.5, "reload_seconds": 0})"),
                                     "probe.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    std::ostringstream out;
    ASSERT_EQ(run_scenario(e, p.scenario, out).exit_code, 0);
    // Stops the test if the service is not there, since the next two lines read through the
    // pointer.
    ASSERT_NE(e.system<AdService>(), nullptr);
    EXPECT_FLOAT_EQ(e.system<AdService>()->video_seconds, 1.5f);
    EXPECT_FLOAT_EQ(e.system<AdService>()->reload_seconds, 0.f);
}

// Fingers reach the input as the window's do: the first one down also
// carries the pointer, so a tap on a button clicks it; others only touch.
TEST(ScenarioRun, TouchStepsPutFingersOnTheScreen) {
    // "touch_play" is a top-level setting, so it goes into the extra text. Steps without a
    // "finger" use finger 1. That makes the touch on Add the second finger down, and the score has
    // to stay 0 although the button is touched and released.
    ScenarioParse p = parse_scenario(scenario_text(R"([
        {"touch": [700, 100], "finger": 2}, {"touch": "Canvas/Add"}, {"frames": 1},
        {"touch_drag": [760, 100], "finger": 2, "over_frames": 3},
        {"touch_release": true}, {"touch_release": true, "finger": 2}, {"frames": 1},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals": 0}
    ])", R"(, "touch_play": true)"), "probe.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    // Built here and not through run_text, because touch_play_forced is asked of the engine after
    // the run, when the helper's engine would already be gone.
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    std::ostringstream out;
    // Finger 2 went down first: it holds the pointer; the tap on "Add" is a
    // second finger and clicks nothing.
    EXPECT_EQ(run_scenario(e, p.scenario, out).exit_code, 0);
    EXPECT_TRUE(touch_play_forced(e));

    // The same button with no other finger down: now the touch carries the pointer, and the
    // release makes a click worth 5. Afterwards the finger is free to go down again on Knob, and a
    // drag over three frames delivers three drag events.
    const RunResult tap = run_text(scenario_text(R"([
        {"touch": "Canvas/Add"}, {"frames": 1}, {"touch_release": true}, {"frames": 1},
        {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals": 5},
        {"touch": [700, 100]}, {"touch_drag": [760, 100], "over_frames": 3}, {"touch_release": true}, {"frames": 1},
        {"expect_field": "Canvas/Knob", "component": "ScenarioDragProbe", "field": "drags", "equals": 3}
    ])"));
    EXPECT_EQ(tap.verdict.exit_code, 0) << tap.verdict.line;
}

// No click, call or field write reaches a component before its start-up,
// from a scenario step or from the pointer in a frame.
TEST(StartUps, RunBeforeClicksCallsWritesAndPointerRouting) {
    // Each of the three first steps sets the score to 5 before any frame has been asked for. If
    // the start-up had not run by then, score_at_start would still be -1; if it had run after the
    // step, it would be 5. The score is read again after a frame to see that the 5 survives.
    for (const char* first : {R"({"click": "Canvas/Add"})",
                              R"({"call": "Manager", "component": "ScenarioProbe", "operation": "AddScore", "argument": 5})",
                              R"({"set_field": "Manager", "component": "ScenarioProbe", "field": "score", "value": 5})"}) {
        const RunResult r = run_text(scenario_text(std::string("[") + first + R"(,
            {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score_at_start", "equals": 0},
            {"frames": 1},
            {"expect_field": "Manager", "component": "ScenarioProbe", "field": "score", "equals": 5}])"));
        EXPECT_EQ(r.verdict.exit_code, 0) << first << "\n  " << r.verdict.line;
    }

    // The second half drives the engine by hand, because the moment to hit lies between two frames
    // of pointer input.
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    ASSERT_TRUE(e.scenes().load_text_now(probe_scene, "probe"));
    auto* probe = e.find("Manager")->get_component<ScenarioProbe>();
    // Switched off straight after loading and before the first step, so the probe has not been
    // started when the press is handled.
    probe->set_enabled(false); // not started yet
    // (100, 100) is where the scene puts the Add button. The press is seen in this step; the click
    // comes with the release in the next one.
    e.input().set_pointer({100.f, 100.f});
    e.input().set_pointer_held(true);
    e.step(0.02f);
    // Enabled between the press and the release: its start-up is pending
    // when the release's click is routed.
    probe->set_enabled(true);
    e.input().set_pointer_held(false);
    e.step(0.02f);
    // 5 shows that the click got through to the probe, and the 0 below shows that its start-up
    // came first.
    EXPECT_EQ(probe->score, 5);
    EXPECT_EQ(probe->score_at_start, 0);
}

TEST(ClickButton, ReactsOnlyWhenActiveAndInteractable) {
    Engine e(EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    ASSERT_TRUE(e.scenes().load_text_now(probe_scene, "probe"));
    // Calls the helper directly, without a scenario around it. The button's binding runs during
    // the call, so the score can be read on the next line with no step in between.
    EXPECT_EQ(click_button(e, "Canvas/Add"), "");
    EXPECT_EQ(e.find("Manager")->get_component<ScenarioProbe>()->score, 5);
    e.find_path("Canvas/Add")->set_active(false);
    // The refusal comes back as text that names the reason instead of as an exception. The score
    // is still 5 afterwards, so a refused click does not run the binding.
    EXPECT_NE(click_button(e, "Canvas/Add").find("inactive"), std::string::npos);
    EXPECT_EQ(e.find_path("Manager")->get_component<ScenarioProbe>()->score, 5);
}

TEST(JsonMatches, NumbersWithinToleranceEverythingElseExactly) {
    // The tolerance reaches into nested lists and objects: differences of 0.00001 and 0.00002 are
    // within 0.0001, and whole numbers may be compared with fractions.
    EXPECT_TRUE(json_matches(json::parse("[1.00001, 2, {\"a\": 3}]"), json::parse("[1, 2, {\"a\": 3.00002}]"), 1e-4));
    // 0.01 is a hundred times the tolerance. The lines below cover what no tolerance can bridge:
    // lists of different length, the text "1" against the number 1, and objects with different
    // keys.
    EXPECT_FALSE(json_matches(json::parse("[1.01]"), json::parse("[1]"), 1e-4));
    EXPECT_FALSE(json_matches(json::parse("[1, 2]"), json::parse("[1]"), 1e-4));
    EXPECT_FALSE(json_matches(json("1"), json(1), 1e-4));
    EXPECT_FALSE(json_matches(json::parse("{\"a\": 1}"), json::parse("{\"b\": 1}"), 1e-4));
    EXPECT_TRUE(json_matches(json(nullptr), json(nullptr), 0));
}

} // namespace
} // namespace engine

namespace engine {
namespace {

// Every row of the step tables in the format document, "syntax | meaning",
// with the step's key: `{"key": ...}` opens a row.
std::vector<std::pair<std::string, std::string>> documented_step_rows() {
    // The docs folder is looked for beside the assets folder, so the test reads the document from
    // the source tree and not from a copy.
    std::ifstream in(std::filesystem::path(FPS_ASSETS_DIR).parent_path() / "docs" / "scenario-format.md");
    // EXPECT and not ASSERT, because the function returns a value. If the file cannot be opened
    // the loop reads nothing, and the caller stops on the empty list.
    EXPECT_TRUE(in) << "docs/scenario-format.md not found";
    std::vector<std::pair<std::string, std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        // Takes just the table lines whose first cell opens with a step's JSON; headings,
        // separators and other tables are passed over.
        if (line.rfind("| `{\"", 0) != 0) continue;
        // Drops two characters at each end. A line that got this far has at least the five
        // characters of the prefix, so size - 4 cannot wrap below zero.
        const std::string body = line.substr(2, line.size() - 4); // without "| " and " |"
        // The cells are split at the first separator, so the meaning may contain " | " but the
        // syntax may not. For a line such as | a | b | the trimmed text is a | b, the separator is
        // found at 1, and the cells are "a" and "b".
        const std::size_t bar = body.find(" | ");
        if (bar == std::string::npos) {
            ADD_FAILURE() << "a step row without two cells: " << line;
            continue;
        }
        rows.emplace_back(body.substr(0, bar), body.substr(bar + 3));
    }
    return rows;
}

// The document's step tables and the registered step kinds say the same:
// each registered row is in the document exactly once, and each step row of
// the document belongs to a registered kind.
TEST(ScenarioFormatDocument, StepTablesMatchTheRegisteredSteps) {
    // A working copy that is used up: every registered row takes its match out, so what is left at
    // the end belongs to no registered step.
    auto rows = documented_step_rows();
    // Stops the test when the document is missing or its rows have changed form; otherwise every
    // registered row would be reported as lacking.
    ASSERT_FALSE(rows.empty());
    std::vector<std::string> missing;
    std::set<std::string> names;
    for (const StepType* t : step_types()) {
        // insert reports whether the name was new, so two kinds registered under one name fail
        // here.
        EXPECT_TRUE(names.insert(std::string(t->name())).second) << t->name();
        EXPECT_FALSE(t->docs().empty()) << t->name() << " has no row in the format document";
        for (const StepDoc& d : t->docs()) {
            // Each row opens with its own key, so a row cannot drift to another step.
            EXPECT_EQ(std::string(d.syntax).rfind(fmt::format("`{{\"{}\"", t->name()), 0), 0u) << d.syntax;
            // Both cells have to agree exactly. A row whose wording differs is therefore reported
            // twice, once as missing with the registered words and once as extra with the
            // document's.
            auto it = std::find(rows.begin(), rows.end(), std::pair<std::string, std::string>(d.syntax, d.meaning));
            // A match is erased one at a time, so a row that stands twice in the document leaves
            // its second copy behind and is reported as extra.
            if (it == rows.end()) missing.push_back(fmt::format("| {} | {} |", d.syntax, d.meaning));
            else rows.erase(it);
        }
    }
    // Both lists are printed as table rows, so the missing ones can be put into the document as
    // they are.
    std::string missing_text, extra_text;
    for (const auto& m : missing) missing_text += "\n  " + m;
    for (const auto& [syntax, meaning] : rows) extra_text += fmt::format("\n  | {} | {} |", syntax, meaning);
    EXPECT_TRUE(missing.empty()) << "registered rows the document lacks (or words differently):" << missing_text;
    EXPECT_TRUE(rows.empty()) << "document rows no registered step has:" << extra_text;
}

} // namespace
} // namespace engine
