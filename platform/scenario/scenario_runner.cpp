/*
 * Plays a parsed scenario against an engine and turns the outcome into a verdict with an exit code
 * and one summary line. run_scenario builds a Runner, which prepares the engine and then hands the
 * steps one by one to a StepRunner. The StepRunner carries the state that steps share: frames run,
 * pending button releases, finger positions, log marks and remembered values. Its frame() is where
 * the engine is advanced here, so waiting goes through it and meets its stop conditions. Most
 * helpers report trouble as text, an empty string meaning success, and a failing step's text ends
 * up in the verdict line.
 */
#include "platform/scenario/scenario_runner.h"

#include <cmath>
#include <filesystem>
#include <ostream>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/device/device.h"
#include "platform/prefs/preference_store.h"
#include "platform/scenario/step_type.h"
#include "platform/core/registry.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

using nlohmann::json;

namespace {
// A function-local static is built on first use, so registering works even from another file's
// static initialiser, whatever order those run in.
std::vector<ScenarioSetUp>& scenario_set_ups() {
    static std::vector<ScenarioSetUp> v;
    return v;
}
} // namespace

// Set-ups run in the order they were registered, once per scenario run. The returned value lets
// the call initialise a variable at namespace scope.
bool register_scenario_set_up(ScenarioSetUp set_up) {
    scenario_set_ups().push_back(set_up);
    return true;
}

// ---- pure helpers -------------------------------------------------------------
bool json_matches(const json& a, const json& b, double tolerance) {
    // Numbers compare as doubles whether written as integer or float, so 3 matches 3.0, and 0.5
    // matches 0.52 with a tolerance of 0.05. A boolean is not a number in this library, so true
    // against 1 falls through to the exact comparison at the end and fails.
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= tolerance;
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_matches(a[i], b[i], tolerance)) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        // Equal sizes plus finding each key of a in b means that both have the same keys, so b
        // needs no second pass for extras.
        if (a.size() != b.size()) return false;
        for (const auto& [k, v] : a.items()) {
            auto it = b.find(k);
            if (it == b.end() || !json_matches(v, *it, tolerance)) return false;
        }
        return true;
    }
    return a == b;
}

std::string click_object(Engine& engine, GameObject& o, const std::string& path) {
    Button* b = o.get_component<Button>();
    if (!b) return fmt::format("'{}' has no Button", path);
    // The same way a real click goes: hit testing at the button's centre, so
    // only an active, interactable button that is on top reacts.
    std::string why_not;
    if (UiSystem* ui = engine.system<UiSystem>(); ui && ui->click_object(o, why_not)) return {};
    return fmt::format("button '{}' did not react: {}", path, why_not);
}

std::string click_button(Engine& engine, const std::string& path) {
    engine.run_start_ups(); // as a frame does before routing the pointer
    GameObject* o = engine.find_path(path);
    if (!o) return fmt::format("no object at '{}'", path);
    return click_object(engine, *o, path);
}

// (Adding 0 turns -0 into 0 for people reading the line.)
std::string show(vec3 v) { return fmt::format("({:g}, {:g}, {:g})", v.x + 0.f, v.y + 0.f, v.z + 0.f); }

// Names the stored type as well as the value, so int 1 and float 1 read differently in a message.
// Text goes through JSON to get quotes and escapes, which makes an empty string or a line break
// visible on one line.
std::string show(const PrefValue& v) {
    if (auto* i = std::get_if<int>(&v)) return fmt::format("int {}", *i);
    if (auto* f = std::get_if<float>(&v)) return fmt::format("float {:g}", *f);
    return fmt::format("string {}", json(std::get<std::string>(v)).dump());
}

// The type held by the store picks the alternative, so an int never comes back as a float. An
// absent key gives nullopt.
std::optional<PrefValue> read_pref(const PreferenceStore& s, const std::string& key) {
    switch (s.type_of(key)) {
    case PreferenceStore::ValueType::integer: return s.get_int(key);
    case PreferenceStore::ValueType::number: return s.get_float(key);
    case PreferenceStore::ValueType::text: return s.get_string(key);
    case PreferenceStore::ValueType::none: break;
    }
    return std::nullopt;
}

void write_pref(PreferenceStore& s, const PrefSetting& p) {
    if (auto* i = std::get_if<int>(&p.value)) s.set_int(p.key, *i);
    else if (auto* f = std::get_if<float>(&p.value)) s.set_float(p.key, *f);
    else s.set_string(p.key, std::get<std::string>(p.value));
}

// Walks the tree one level at a time and keeps all objects whose name matches, not just the first.
// The order is that of the parents, then of the children under each. With two roots "Canvas"
// holding one and two children "Row", "Canvas/Row" gives three objects: index 0 under the first
// root, 1 and 2 under the second.
std::vector<GameObject*> objects_at(const Engine& e, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const auto slash = path.find('/', at);
        // For the last part slash is npos, and the oversized length makes substr take the rest of
        // the path. Even an empty path yields one (empty) part, so parts[0] below always exists.
        parts.push_back(path.substr(at, slash - at));
        if (slash == std::string::npos) break;
        at = slash + 1;
    }
    std::vector<GameObject*> level;
    for (GameObject* r : e.root_objects())
        if (r->name() == parts[0]) level.push_back(r);
    for (std::size_t i = 1; i < parts.size() && !level.empty(); ++i) {
        std::vector<GameObject*> next;
        for (GameObject* o : level)
            for (GameObject* c : o->children())
                if (c->name() == parts[i]) next.push_back(c);
        level = std::move(next);
    }
    return level;
}

// ---- StepRunner -----------------------------------------------------------------
std::string StepRunner::frame() {
    if (e.device().quit_requested()) return "the game has quit; no more frames run";
    // A stop signal (or the engine's own stop request) ends the run between frames.
    if (e.stop_request().requested()) return "the run is stopping; no more frames run";
    // Tested before stepping: with a budget of 10, ten frames run and the eleventh call fails.
    if (limits.max_frames && frames_run >= *limits.max_frames)
        return fmt::format("the frame budget of {} frames (--frames) is spent", *limits.max_frames);
    e.step(sc.frame_time);
    ++frames_run;
    // Button taps: down in the frame just run, up in the next.
    for (InputButton b : tap_releases) e.input().set_button(b, false);
    tap_releases.clear();
    for (PadButton b : pad_releases) e.input().set_pad_button(b, false);
    pad_releases.clear();
    return {};
}

// Runs frames until the given amount of game time has passed. The two modes differ in what a frame
// with frozen game time means: progress when count_paused_frames is set, otherwise a stall that
// ends in a failure after enough of them.
std::string StepRunner::run_seconds(double seconds, bool count_paused_frames) {
    const Time& t = e.time();
    if (count_paused_frames) {
        // A frame in which game time stood still counts as one frame of
        // real time, so a pause the game makes mid-wait cannot stall it.
        const double slack = sc.frame_time * 0.01;
        double waited = 0.0;
        while (waited + slack < seconds) {
            const double before = t.game_time();
            if (std::string f = frame(); !f.empty()) return f;
            const double passed = t.game_time() - before;
            // Frames that do advance count by game time, so at half time scale a wait takes about
            // twice as many frames.
            waited += passed > 0.0 ? passed : static_cast<double>(sc.frame_time);
        }
        return {};
    }
    const double start = t.game_time();
    const double target = start + seconds;
    // Float frame times summed in double drift a little; a hundredth of a
    // frame absorbs that for hours of game time.
    const double slack = sc.frame_time * 0.01;
    // A bound for game time that crawls without ever stopping, which the stall count below cannot
    // catch because any progress resets it. For 2 s at 0.5 s per frame it is 4 * 1000 + 1000 =
    // 5000 frames.
    const std::int64_t cap = static_cast<std::int64_t>(std::ceil(seconds / sc.frame_time)) * 1000 + 1000;
    std::int64_t stalled = 0;
    for (std::int64_t n = 0; t.game_time() + slack < target; ++n) {
        if (n >= cap)
            return fmt::format("game time advanced only {:.3f} of {:g} s in {} frames (time scale {:g})",
                               t.game_time() - start, seconds, n, t.time_scale());
        const double before = t.game_time();
        if (std::string f = frame(); !f.empty()) return f;
        // Counts consecutive frames only, so a short pause shorter than limits.stall_frames does
        // not fail the wait.
        stalled = t.game_time() > before ? 0 : stalled + 1;
        if (stalled >= limits.stall_frames)
            return fmt::format("game time stopped at {:.3f} of {:g} s: time scale is {:g}{} ({} frames without "
                               "game time passing)",
                               t.game_time() - start, seconds, t.time_scale(),
                               t.suspended() ? ", and an advert covers the game" : "", stalled);
    }
    return {};
}

std::string StepRunner::find_object(const Step& s, GameObject*& out) const {
    if (!s.index) {
        out = e.find_path(s.target);
        return out ? std::string() : fmt::format("no object at '{}'", s.target);
    }
    const auto all = objects_at(e, s.target);
    // A negative index turns into a huge unsigned number here, so it is reported as out of range
    // too.
    if (static_cast<std::size_t>(*s.index) >= all.size())
        return all.empty() ? fmt::format("no object at '{}'", s.target)
                           : fmt::format("no object at '{}' with index {} ({} objects there, from index 0)", s.target,
                                         *s.index, all.size());
    out = all[static_cast<std::size_t>(*s.index)];
    return {};
}

// The step's index selects among objects, not components: on the chosen object the first live
// component that is an instance of the wanted type wins.
std::string StepRunner::find_component(const Step& s, Component*& out) const {
    GameObject* o = nullptr;
    if (std::string f = find_object(s, o); !f.empty()) return f;
    for (const auto& c : o->components())
        if (c->alive() && s.component->is_instance(*c)) {
            out = c.get();
            return {};
        }
    return fmt::format("'{}' has no {}", s.target, s.component->name);
}

// Reads the field afresh on each call through the same lookup as the other steps, so a component
// replaced between two reads is no problem.
std::string StepRunner::field_value(const Step& s, json& out) const {
    Component* c = nullptr;
    if (std::string f = find_component(s, c); !f.empty()) return f;
    out = field_to_json(*s.field, s.field->address(*c));
    return {};
}

// On failure returns false with the reason in why and leaves at untouched; on success why is
// empty.
bool StepRunner::screen_centre(const Step& s, vec2& at, std::string& why) const {
    GameObject* o = nullptr;
    if (why = find_object(s, o); !why.empty()) return false;
    const RectTransform* rt = o->get_component<RectTransform>();
    if (!rt) {
        why = fmt::format("'{}' has no RectTransform to touch", s.target);
        return false;
    }
    at = rt->screen_rect().center();
    return true;
}

std::string StepRunner::unknown_scene(const std::string& scene, bool is_file) const {
    if (is_file) return std::filesystem::is_regular_file(scene) ? "" : fmt::format("no scene file '{}'", scene);
    return e.scenes().scene_file(scene).empty() ? fmt::format("no scene named '{}' in the scene index", scene) : "";
}

// Updates one touch and, for the primary finger, the mouse pointer along with it. Fingers are
// numbered from 1, as 0 in primary_finger means that none is primary; the number must fit the
// fingers array, which is indexed by finger - 1.
void StepRunner::move_finger(std::int64_t finger, vec2 at, bool down) {
    Input& in = e.input();
    in.set_touch(finger, at, down);
    fingers[static_cast<std::size_t>(finger - 1)] = down ? std::optional<vec2>(at) : std::nullopt;
    // The first finger down becomes primary and stays so until it lifts. With finger 1 down,
    // finger 2 changes its own touch but does not move the pointer.
    if (down && primary_finger == 0) primary_finger = finger;
    if (primary_finger != finger) return;
    pointer = at;
    in.set_pointer(at);
    in.set_pointer_held(down);
    if (!down) primary_finger = 0;
}

// ---- the run ----------------------------------------------------------------------
namespace {

class Runner {
public:
    Runner(Engine& e, const Scenario& sc, std::ostream& out, ScenarioLimits limits) : r_(e, sc, out, limits) {}

    ScenarioVerdict run() {
        ScenarioVerdict v;
        if (std::string error = set_up(); !error.empty()) {
            // Exit code 2 marks a scenario that could not be set up, as against 1 for a step that
            // failed.
            v.exit_code = 2;
            v.line = error;
            return v;
        }
        const Scenario& sc = r_.sc;
        // Must come before the first step, because remember_after looks only at the steps
        // collected here.
        for (const Step& s : sc.steps) note_remembering(s);
        for (std::size_t i = 0; i < sc.steps.size(); ++i) {
            const Step& s = sc.steps[i];
            std::string failure;
            // An exception from a step becomes that step's failure, so the verdict still names the
            // step and its number.
            try {
                failure = r_.run(s);
            } catch (const std::exception& ex) {
                failure = fmt::format("unexpected error: {}", ex.what());
            }
            // One mark per finished step, pushed even when it failed: log_marks[2] is the number
            // of log lines written by the end of step 3.
            r_.log_marks.push_back(r_.e.log().written());
            remember_after(i + 1);
            ++v.steps_run;
            if (s.type->expectation()) ++v.expectations_checked;
            if (!failure.empty()) {
                v.exit_code = 1;
                v.line = fmt::format("scenario FAILED: {}: step {} ({}): {}", sc.file, i + 1, s.type->name(), failure);
                return v;
            }
        }
        v.line = fmt::format("scenario PASSED: {} ({} steps, {} expectations, {} frames)", sc.file, v.steps_run,
                             v.expectations_checked, r_.frames_run);
        return v;
    }

private:
    // The order matters. The store is emptied first, then the registered set-ups run, then the
    // scenario's preferences are written, so these win over anything a set-up stored. Templates
    // and scene substitutions are in place before the start scene loads.
    std::string set_up() {
        Engine& e = r_.e;
        const Scenario& sc = r_.sc;
        e.random().seed(sc.seed);
        if (sc.clock) e.device().set_clock(*sc.clock);
        e.device().set_internet_reachable(sc.online);
        if (sc.empty_store) e.prefs().delete_all();
        for (ScenarioSetUp set_up : scenario_set_ups())
            if (std::string error = set_up(e, sc); !error.empty()) return error;
        for (const auto& p : sc.prefs) write_pref(e.prefs(), p);

        if (std::string error = add_templates(); !error.empty()) return error;
        for (const auto& [name, file] : sc.scenes) {
            const std::string at = fmt::format("{}: /scenes/{}", sc.file, name);
            // A substitution may only replace a name the scene index already has, so a mistyped
            // name stops the run instead of being silently ignored.
            if (e.scenes().scene_file(name).empty())
                return fmt::format("{}: no scene named '{}' in the scene index to stand in for", at, name);
            if (!std::filesystem::is_regular_file(file)) return fmt::format("{}: no scene file '{}'", at, file);
            e.scenes().substitute_scene(name, file);
        }

        std::string error;
        if (sc.inline_scene) {
            if (!e.scenes().load_text_now(sc.inline_scene->dump(), sc.file + " /scene", &error))
                return fmt::format("{}: /scene: the inline scene does not load: {}", sc.file, error);
        } else if (!sc.scene.empty()) {
            if (std::string missing = r_.unknown_scene(sc.scene, sc.scene_is_file); !missing.empty())
                return fmt::format("{}: /scene: {}", sc.file, missing);
            if (!e.scenes().load_now(sc.scene, &error))
                return fmt::format("{}: /scene: scene '{}' does not load: {}", sc.file, sc.scene, error);
        }
        return {};
    }

    // The scenario's own templates, looked for before the game's. Each is
    // loaded now, so a broken one stops the run before it starts.
    std::string add_templates() {
        namespace fs = std::filesystem;
        const Scenario& sc = r_.sc;
        SceneManager& scenes = r_.e.scenes();
        std::vector<std::pair<std::string, std::string>> names; // name, where it is written
        for (const auto& [name, t] : sc.templates) {
            const std::string where = fmt::format("{}: /templates/{}", sc.file, name);
            scenes.add_template_text(name, t.dump(), fmt::format("{} /templates/{}", sc.file, name));
            names.emplace_back(name, where);
        }
        // With an error code, a missing folder just makes is_directory return false rather than
        // throw; the folder is optional.
        std::error_code ec;
        if (fs::is_directory(sc.template_folder, ec)) {
            for (const auto& entry : fs::directory_iterator(sc.template_folder, ec)) {
                if (entry.path().extension() != ".json") continue;
                // The file name without its extension is the template's name: "Enemy.json" clashes
                // with an inline template "Enemy".
                const std::string name = entry.path().stem().string();
                for (const auto& [other, where] : names)
                    if (other == name)
                        return fmt::format("{}: template '{}' is also in {}; give one of them another name", where, name,
                                           entry.path().string());
                names.emplace_back(name, entry.path().string());
            }
            scenes.add_template_folder(sc.template_folder);
        }
        // Runs only after both the inline texts and the folder are registered, so each template is
        // looked up with the full set available.
        for (const auto& [name, where] : names) {
            if (fs::exists(scenes.game_template_file(name), ec))
                return fmt::format("{}: template '{}' is also one of the game's ({}); give it another name", where, name,
                                   scenes.game_template_file(name).string());
            std::string error;
            if (!scenes.find_template(name, error)) return fmt::format("{}: template does not load: {}", where, error);
        }
        return {};
    }

    // Steps (also inside "until") that compare with a value at the end of
    // an earlier step, by that step's number.
    void note_remembering(const Step& s) {
        if (s.remember_at) to_remember_.emplace_back(*s.remember_at, &s);
        // An "until" step keeps its expectation in inner, which the main loop never visits by
        // itself.
        if (s.type->name() == "until")
            for (const Step& inner : s.inner) note_remembering(inner);
    }

    // Called right after the step with this 1-based number, before the next one can change the
    // value. A value that cannot be read does not fail the step; the reason is kept in why_not for
    // the comparing step.
    void remember_after(std::size_t number) {
        for (const auto& [at, step] : to_remember_)
            if (static_cast<std::size_t>(at) == number) {
                StepRunner::Remembered m;
                m.why_not = step->type->current_value(r_, *step, m.value);
                r_.remembered[step] = std::move(m);
            }
    }

    StepRunner r_;
    // Pairs of step number and comparing step. The pointers, also used as keys in r_.remembered,
    // lead into the scenario's step vectors, which must therefore not change during the run.
    std::vector<std::pair<std::int64_t, const Step*>> to_remember_;
};

} // namespace

ScenarioVerdict run_scenario(Engine& engine, const Scenario& scenario, std::ostream& out, ScenarioLimits limits) {
    return Runner(engine, scenario, out, limits).run();
}

} // namespace engine
