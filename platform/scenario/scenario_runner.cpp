#include "platform/scenario/scenario_runner.h"

#include <array>
#include <cmath>
#include <filesystem>
#include <limits>
#include <ostream>

#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/core/engine.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/render/render_system.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"
#include "platform/touch/touch_input.h"
#include "platform/ui/button.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {

using nlohmann::json;

// ---- pure helpers -------------------------------------------------------------
bool json_matches(const json& a, const json& b, double tolerance) {
    if (a.is_number() && b.is_number()) return std::fabs(a.get<double>() - b.get<double>()) <= tolerance;
    if (a.is_array() && b.is_array()) {
        if (a.size() != b.size()) return false;
        for (std::size_t i = 0; i < a.size(); ++i)
            if (!json_matches(a[i], b[i], tolerance)) return false;
        return true;
    }
    if (a.is_object() && b.is_object()) {
        if (a.size() != b.size()) return false;
        for (const auto& [k, v] : a.items()) {
            auto it = b.find(k);
            if (it == b.end() || !json_matches(v, *it, tolerance)) return false;
        }
        return true;
    }
    return a == b;
}

std::string click_button(Engine& engine, const std::string& path) {
    engine.run_start_ups(); // as a frame does before routing the pointer
    GameObject* o = engine.find_path(path);
    if (!o) return fmt::format("no object at '{}'", path);
    Button* b = o->get_component<Button>();
    if (!b) return fmt::format("'{}' has no Button", path);
    // The same way a real click goes: hit testing at the button's centre, so
    // only an active, interactable button that is on top reacts.
    std::string why_not;
    if (UiSystem* ui = engine.system<UiSystem>(); ui && ui->click_object(*o, why_not)) return {};
    return fmt::format("button '{}' did not react: {}", path, why_not);
}

namespace {

// (Adding 0 turns -0 into 0 for people reading the line.)
std::string show(vec3 v) { return fmt::format("({:g}, {:g}, {:g})", v.x + 0.f, v.y + 0.f, v.z + 0.f); }

std::string show(const PrefValue& v) {
    if (auto* i = std::get_if<int>(&v)) return fmt::format("int {}", *i);
    if (auto* f = std::get_if<float>(&v)) return fmt::format("float {:g}", *f);
    return fmt::format("string {}", json(std::get<std::string>(v)).dump());
}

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

// Every live object at a path (names may repeat, so there can be several).
std::size_t count_objects(Engine& e, const std::string& path) {
    std::vector<std::string> parts;
    for (std::size_t at = 0;;) {
        const auto slash = path.find('/', at);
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
    return level.size();
}

class LiveRefs final : public RefResolver {
public:
    explicit LiveRefs(Engine& e) : e_(e) {}
    GameObject* find_object(std::string_view path) override { return e_.find_path(path); }
    TemplateRef find_template(const std::string& name, std::string& error) override {
        return e_.scenes().find_template(name, error);
    }
    std::shared_ptr<const void> find_asset(const std::string& kind, const std::string& name, std::string& error) override {
        return e_.assets().load(kind, name, error);
    }

private:
    Engine& e_;
};

class Runner {
public:
    Runner(Engine& e, const Scenario& sc, std::ostream& out, ScenarioLimits limits)
        : e_(e), sc_(sc), out_(out), limits_(limits) {}

    ScenarioVerdict run() {
        ScenarioVerdict v;
        if (std::string error = set_up(); !error.empty()) {
            v.exit_code = 2;
            v.line = error;
            return v;
        }
        for (std::size_t i = 0; i < sc_.steps.size(); ++i) {
            const Step& s = sc_.steps[i];
            std::string failure;
            try {
                failure = run_step(s);
            } catch (const std::exception& ex) {
                failure = fmt::format("unexpected error: {}", ex.what());
            }
            log_marks_.push_back(e_.log().written());
            ++v.steps_run;
            if (is_expectation(s.kind)) ++v.expectations_checked;
            if (!failure.empty()) {
                v.exit_code = 1;
                v.line = fmt::format("scenario FAILED: {}: step {} ({}): {}", sc_.file, i + 1, step_kind_name(s.kind), failure);
                return v;
            }
        }
        v.line = fmt::format("scenario PASSED: {} ({} steps, {} expectations, {} frames)", sc_.file, v.steps_run,
                             v.expectations_checked, frames_run_);
        return v;
    }

private:
    std::string set_up() {
        e_.random().seed(sc_.seed);
        if (sc_.clock) e_.device().set_clock(*sc_.clock);
        e_.device().set_internet_reachable(sc_.online);
        if (sc_.empty_store) e_.prefs().delete_all();
        if (sc_.touch_play) {
            TouchInputSystem* touch = e_.system<TouchInputSystem>();
            if (!touch) return fmt::format("{}: /touch_play: this engine has no touch input", sc_.file);
            touch->touch_play = true;
        }
        for (const auto& p : sc_.prefs) write_pref(e_.prefs(), p);

        if (std::string error = add_templates(); !error.empty()) return error;

        std::string error;
        if (sc_.inline_scene) {
            if (!e_.scenes().load_text_now(sc_.inline_scene->dump(), sc_.file + " /scene", &error))
                return fmt::format("{}: /scene: the inline scene does not load: {}", sc_.file, error);
        } else if (!sc_.scene.empty()) {
            if (std::string missing = unknown_scene(sc_.scene, sc_.scene_is_file); !missing.empty())
                return fmt::format("{}: /scene: {}", sc_.file, missing);
            if (!e_.scenes().load_now(sc_.scene, &error))
                return fmt::format("{}: /scene: scene '{}' does not load: {}", sc_.file, sc_.scene, error);
        }
        return {};
    }

    // The scenario's own templates, looked for before the game's. Each is
    // loaded now, so a broken one stops the run before it starts.
    std::string add_templates() {
        namespace fs = std::filesystem;
        SceneManager& scenes = e_.scenes();
        std::vector<std::pair<std::string, std::string>> names; // name, where it is written
        for (const auto& [name, t] : sc_.templates) {
            const std::string where = fmt::format("{}: /templates/{}", sc_.file, name);
            scenes.add_template_text(name, t.dump(), fmt::format("{} /templates/{}", sc_.file, name));
            names.emplace_back(name, where);
        }
        std::error_code ec;
        if (fs::is_directory(sc_.template_folder, ec)) {
            for (const auto& entry : fs::directory_iterator(sc_.template_folder, ec)) {
                if (entry.path().extension() != ".json") continue;
                const std::string name = entry.path().stem().string();
                for (const auto& [other, where] : names)
                    if (other == name)
                        return fmt::format("{}: template '{}' is also in {}; give one of them another name", where, name,
                                           entry.path().string());
                names.emplace_back(name, entry.path().string());
            }
            scenes.add_template_folder(sc_.template_folder);
        }
        for (const auto& [name, where] : names) {
            if (fs::exists(scenes.game_template_file(name), ec))
                return fmt::format("{}: template '{}' is also one of the game's ({}); give it another name", where, name,
                                   scenes.game_template_file(name).string());
            std::string error;
            if (!scenes.find_template(name, error)) return fmt::format("{}: template does not load: {}", where, error);
        }
        return {};
    }

    // Why a scene reference leads nowhere, or "".
    std::string unknown_scene(const std::string& scene, bool is_file) const {
        if (is_file) return std::filesystem::is_regular_file(scene) ? "" : fmt::format("no scene file '{}'", scene);
        return e_.scenes().scene_file(scene).empty() ? fmt::format("no scene named '{}' in the scene index", scene) : "";
    }

    // One frame of the scenario's fixed frame time.
    std::string frame() {
        if (e_.device().quit_requested()) return "the game has quit; no more frames run";
        if (limits_.max_frames && frames_run_ >= *limits_.max_frames)
            return fmt::format("the frame budget of {} frames (--frames) is spent", *limits_.max_frames);
        e_.step(sc_.frame_time);
        ++frames_run_;
        // Button taps: down in the frame just run, up in the next.
        for (InputButton b : tap_releases_) e_.input().set_button(b, false);
        tap_releases_.clear();
        for (PadButton b : pad_releases_) e_.input().set_pad_button(b, false);
        pad_releases_.clear();
        return {};
    }

    std::string run_seconds(double seconds) {
        const Time& t = e_.time();
        const double start = t.game_time();
        const double target = start + seconds;
        // Float frame times summed in double drift a little; a hundredth of a
        // frame absorbs that for hours of game time.
        const double slack = sc_.frame_time * 0.01;
        const std::int64_t cap = static_cast<std::int64_t>(std::ceil(seconds / sc_.frame_time)) * 1000 + 1000;
        std::int64_t stalled = 0;
        for (std::int64_t n = 0; t.game_time() + slack < target; ++n) {
            if (n >= cap)
                return fmt::format("game time advanced only {:.3f} of {:g} s in {} frames (time scale {:g})",
                                   t.game_time() - start, seconds, n, t.time_scale());
            const double before = t.game_time();
            if (std::string f = frame(); !f.empty()) return f;
            stalled = t.game_time() > before ? 0 : stalled + 1;
            if (stalled >= limits_.stall_frames)
                return fmt::format("game time stopped at {:.3f} of {:g} s: time scale is {:g} ({} frames without "
                                   "game time passing)",
                                   t.game_time() - start, seconds, t.time_scale(), stalled);
        }
        return {};
    }

    // Runs frames until the inner expectation holds, for at most
    // `amount` game seconds (checked before the first frame, too).
    std::string run_until(const Step& s) {
        const Step& inner = s.inner.front();
        const Time& t = e_.time();
        const double start = t.game_time();
        const double slack = sc_.frame_time * 0.01;
        const std::int64_t cap = static_cast<std::int64_t>(std::ceil(s.amount / sc_.frame_time)) * 1000 + 1000;
        std::int64_t stalled = 0;
        for (std::int64_t n = 0;; ++n) {
            const std::string why = run_step(inner);
            if (why.empty()) return {};
            if (t.game_time() - start + slack >= s.amount || n >= cap)
                return fmt::format("still not so after {:.3f} s ({} frames): {}", t.game_time() - start, n, why);
            if (stalled >= limits_.stall_frames)
                return fmt::format("game time stopped at {:.3f} of {:g} s: time scale is {:g}; still not so: {}",
                                   t.game_time() - start, s.amount, t.time_scale(), why);
            const double before = t.game_time();
            if (std::string f = frame(); !f.empty()) return f;
            stalled = t.game_time() > before ? 0 : stalled + 1;
        }
    }

    // expect_log (with its count) and expect_no_log, over every line kept or
    // only those written after the step named by since_step.
    std::string check_log(const Step& s) const {
        const Log& log = e_.log();
        const auto& lines = log.lines();
        const std::size_t first_kept = log.written() - lines.size();
        const std::size_t from = s.since_step ? log_marks_[static_cast<std::size_t>(*s.since_step - 1)] : 0;
        const std::string after = s.since_step ? fmt::format(" after step {}", *s.since_step) : std::string();
        const std::string dropped =
            from < first_kept ? fmt::format(" (the log keeps only its most recent {} lines)", lines.size()) : "";
        std::int64_t n = 0;
        const std::string* first = nullptr;
        for (std::size_t i = from > first_kept ? from - first_kept : 0; i < lines.size(); ++i)
            if (lines[i].find(s.target) != std::string::npos) {
                if (!first) first = &lines[i];
                ++n;
            }
        if (s.kind == StepKind::expect_no_log)
            return first ? fmt::format("a log line{} contains '{}': {}", after, s.target, *first) : std::string();
        if (s.count < 0) return n > 0 ? std::string() : fmt::format("no log line{} contains '{}'{}", after, s.target, dropped);
        if (n == s.count) return {};
        return fmt::format("{} log lines{} contain '{}', expected {}{}", n, after, s.target, s.count, dropped);
    }

    // The object and the step's component on it, or why not.
    std::string find_component(const Step& s, Component*& out) {
        GameObject* o = e_.find_path(s.target);
        if (!o) return fmt::format("no object at '{}'", s.target);
        for (const auto& c : o->components())
            if (c->alive() && s.component->is_instance(*c)) {
                out = c.get();
                return {};
            }
        return fmt::format("'{}' has no {}", s.target, s.component->name);
    }

    std::string run_step(const Step& s) {
        Input& in = e_.input();
        switch (s.kind) {
        case StepKind::frames:
            for (std::int64_t i = 0; i < s.count; ++i)
                if (std::string f = frame(); !f.empty()) return f;
            return {};
        case StepKind::seconds: return run_seconds(s.amount);
        case StepKind::time_scale: e_.time().set_time_scale(static_cast<float>(s.amount)); return {};
        case StepKind::hold:
        case StepKind::release: {
            const bool held = s.kind == StepKind::hold;
            if (s.input.button) in.set_button(*s.input.button, held);
            else if (s.input.pad) in.set_pad_button(*s.input.pad, held);
            else in.set_key(*s.input.key, held);
            return {};
        }
        case StepKind::press:
            if (s.input.button) {
                in.set_button(*s.input.button, true);
                tap_releases_.push_back(*s.input.button);
            } else if (s.input.pad) {
                in.set_pad_button(*s.input.pad, true);
                pad_releases_.push_back(*s.input.pad);
            } else {
                in.tap_key(*s.input.key);
            }
            return {};
        case StepKind::axis: in.set_axis(s.axis, static_cast<float>(s.amount)); return {};
        case StepKind::pointer_move:
            pointer_ = *s.point;
            in.set_pointer(pointer_);
            return {};
        case StepKind::pointer_press:
        case StepKind::pointer_release:
            if (s.point) {
                pointer_ = *s.point;
                in.set_pointer(pointer_);
            }
            in.set_pointer_held(s.kind == StepKind::pointer_press);
            return {};
        case StepKind::pointer_drag: {
            const vec2 from = pointer_;
            in.set_pointer_held(true);
            // The press lands in a frame of its own at the start point, so
            // that every frame of the drag moves a pointer that is down.
            if (!in.pointer_held()) {
                in.set_pointer(from);
                if (std::string f = frame(); !f.empty()) return f;
            }
            for (std::int64_t i = 1; i <= s.count; ++i) {
                pointer_ = from + (*s.point - from) * (static_cast<float>(i) / static_cast<float>(s.count));
                in.set_pointer(pointer_);
                if (std::string f = frame(); !f.empty()) return f;
            }
            return {};
        }
        case StepKind::touch: {
            vec2 at{0.f};
            if (s.point) {
                at = *s.point;
            } else {
                const GameObject* o = e_.find_path(s.target);
                if (!o) return fmt::format("no object at '{}'", s.target);
                const RectTransform* rt = o->get_component<RectTransform>();
                if (!rt) return fmt::format("'{}' has no RectTransform to touch", s.target);
                at = rt->screen_rect().center();
            }
            move_finger(s.finger, at, true);
            return {};
        }
        case StepKind::touch_drag: {
            const auto& f = fingers_[static_cast<std::size_t>(s.finger - 1)];
            if (!f) return fmt::format("finger {} is not down (a \"touch\" step puts it down)", s.finger);
            const vec2 from = *f;
            // As with the pointer: a finger just put down lands in a frame of
            // its own first, so every frame of the drag moves it.
            bool seen = false;
            for (const Touch& t : e_.input().touches()) seen = seen || (t.id == s.finger && !t.ended);
            if (!seen)
                if (std::string fr = frame(); !fr.empty()) return fr;
            for (std::int64_t i = 1; i <= s.count; ++i) {
                move_finger(s.finger, from + (*s.point - from) * (static_cast<float>(i) / static_cast<float>(s.count)), true);
                if (std::string fr = frame(); !fr.empty()) return fr;
            }
            return {};
        }
        case StepKind::touch_release: {
            const auto& f = fingers_[static_cast<std::size_t>(s.finger - 1)];
            if (!f) return fmt::format("finger {} is not down", s.finger);
            move_finger(s.finger, *f, false);
            return {};
        }
        case StepKind::set_prefs:
            for (const auto& p : s.prefs) write_pref(e_.prefs(), p);
            return {};
        case StepKind::delete_prefs:
            for (const auto& k : s.names) e_.prefs().delete_key(k);
            return {};
        case StepKind::delete_all_prefs: e_.prefs().delete_all(); return {};
        case StepKind::set_clock: e_.device().set_clock(s.ticks); return {};
        case StepKind::advance_clock: {
            // Kept within the years a date can name, so repeated moves never overflow.
            const std::int64_t now = e_.device().local_ticks();
            if (now + s.ticks < 0 || now + s.ticks >= ticks_from_civil(10000, 1, 1))
                return "the device clock would leave the years 1 to 9999";
            e_.device().advance_clock(s.ticks);
            return {};
        }
        case StepKind::online: e_.device().set_internet_reachable(s.flag); return {};
        case StepKind::click: return click_button(e_, s.target);
        case StepKind::call: {
            e_.run_start_ups(); // nothing is called before its start-up
            Component* c = nullptr;
            if (std::string f = find_component(s, c); !f.empty()) return f;
            // As a button binding would call it: an error inside is logged.
            e_.guarded(*c, [&] { s.operation->invoke_args(*c, s.arguments); });
            return {};
        }
        case StepKind::set_field: {
            e_.run_start_ups(); // a start-up would overwrite the value otherwise
            Component* c = nullptr;
            if (std::string f = find_component(s, c); !f.empty()) return f;
            LiveRefs refs(e_);
            return json_to_field(s.value, *s.field, s.field->address(*c), refs, s.json_path + "/value");
        }
        case StepKind::read_field: {
            Component* c = nullptr;
            if (std::string f = find_component(s, c); !f.empty()) return f;
            out_ << fmt::format("scenario: {}.{} on '{}' = {}\n", s.component->name, s.field->name, s.target,
                                field_to_json(*s.field, s.field->address(*c)).dump())
                 << std::flush;
            return {};
        }
        case StepKind::load_scene:
            if (std::string missing = unknown_scene(s.target, s.flag); !missing.empty()) return missing;
            e_.scenes().load_scene(s.target);
            return {};
        case StepKind::print: out_ << "scenario: " << s.target << std::endl; return {};
        case StepKind::screenshot: {
            // Headless runs have nothing to photograph; the scenario goes on.
            RenderSystem* rs = e_.system<RenderSystem>();
            if (!rs || !rs->backend()) {
                out_ << "scenario: screenshot " << s.target << " skipped (headless run)" << std::endl;
                return {};
            }
            std::string error;
            if (!rs->save_screenshot(s.target, error)) return error;
            out_ << "scenario: screenshot written to " << s.target << std::endl;
            return {};
        }

        case StepKind::screen: {
            // A window's own size stands; headless, the UI is laid out for this one from the next frame.
            RenderSystem* rs = e_.system<RenderSystem>();
            if (rs && rs->backend()) {
                out_ << "scenario: screen skipped (the window's size stands)" << std::endl;
                return {};
            }
            if (UiSystem* ui = e_.system<UiSystem>()) ui->set_screen_size(*s.point);
            return {};
        }

        // ---- expectations ---------------------------------------------------------
        case StepKind::expect_scene: {
            const std::string& now = e_.scenes().current_scene();
            if (now == s.target) return {};
            return fmt::format("current scene is '{}', expected '{}'{}", now, s.target,
                               e_.scenes().load_pending() ? " (a scene load is pending)" : "");
        }
        case StepKind::expect_field: {
            Component* c = nullptr;
            if (std::string f = find_component(s, c); !f.empty()) return f;
            const json actual = field_to_json(*s.field, s.field->address(*c));
            if (json_matches(actual, s.value, s.tolerance)) return {};
            return fmt::format("{}.{} on '{}' is {}, expected {}", s.component->name, s.field->name, s.target,
                               actual.dump(), s.value.dump());
        }
        case StepKind::expect_active: {
            GameObject* o = e_.find_path(s.target);
            if (!o) return fmt::format("no object at '{}'", s.target);
            auto word = [](bool on) { return on ? "active" : "inactive"; };
            if (s.active_self && o->active_self() != *s.active_self)
                return fmt::format("'{}' is {} itself, expected {}", s.target, word(o->active_self()), word(*s.active_self));
            if (s.active_in_hierarchy && o->active_in_hierarchy() != *s.active_in_hierarchy)
                return fmt::format("'{}' is {} in the hierarchy, expected {}", s.target, word(o->active_in_hierarchy()),
                                   word(*s.active_in_hierarchy));
            return {};
        }
        case StepKind::expect_exists: {
            const std::size_t n = count_objects(e_, s.target);
            if (s.count < 0) return n > 0 ? std::string() : fmt::format("no object at '{}'", s.target);
            if (n == static_cast<std::size_t>(s.count)) return {};
            return fmt::format("{} objects at '{}', expected {}", n, s.target, s.count);
        }
        case StepKind::expect_gone: {
            const std::size_t n = count_objects(e_, s.target);
            return n == 0 ? std::string() : fmt::format("'{}' still exists ({} objects)", s.target, n);
        }
        case StepKind::expect_position: {
            GameObject* o = e_.find_path(s.target);
            if (!o) return fmt::format("no object at '{}'", s.target);
            const vec3 p = o->position();
            if (glm::length(p - s.position) <= s.tolerance) return {};
            return fmt::format("'{}' is at {}, expected {} within {:g}", s.target, show(p), show(s.position), s.tolerance);
        }
        case StepKind::expect_raycast: {
            RaycastHit hit;
            const float max = s.amount < 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(s.amount);
            const bool any = raycast(e_, s.position, s.direction, hit, max);
            const std::string got = any ? hit.object->path() : std::string("nothing");
            if (!s.hit_path) return any ? fmt::format("the ray hits '{}', expected nothing", got) : "";
            if (!any || got != *s.hit_path) return fmt::format("the ray hits {}, expected '{}'", any ? "'" + got + "'" : got, *s.hit_path);
            if (s.body_path) {
                const std::string body = hit.rigidbody ? hit.body_object->path() : std::string();
                const std::string want = s.body_path->value_or("");
                if (body != want)
                    return fmt::format("the ray hits '{}' whose body is {}, expected {}", got,
                                       body.empty() ? "none" : "'" + body + "'", want.empty() ? "none" : "'" + want + "'");
            }
            return {};
        }
        case StepKind::expect_pref: {
            const auto actual = read_pref(e_.prefs(), s.target);
            if (!s.pref) return actual ? fmt::format("preference '{}' is {}, expected absent", s.target, show(*actual)) : "";
            if (!actual) return fmt::format("preference '{}' is absent, expected {}", s.target, show(*s.pref));
            bool same = actual->index() == s.pref->index();
            if (same && std::holds_alternative<float>(*actual))
                same = std::fabs(std::get<float>(*actual) - std::get<float>(*s.pref)) <= s.tolerance;
            else if (same)
                same = *actual == *s.pref;
            return same ? std::string() : fmt::format("preference '{}' is {}, expected {}", s.target, show(*actual), show(*s.pref));
        }
        case StepKind::expect_log:
        case StepKind::expect_no_log: return check_log(s);
        case StepKind::expect_time_scale: {
            const float now = e_.time().time_scale();
            if (std::fabs(now - s.amount) <= s.tolerance) return {};
            return fmt::format("the time scale is {:g}, expected {:g}", now, s.amount);
        }
        case StepKind::expect_listener_paused: {
            const AudioSystem* audio = e_.system<AudioSystem>();
            if (!audio) return "this engine has no audio system";
            if (audio->listener_paused() == s.flag) return {};
            return fmt::format("the listener is {}, expected {}", audio->listener_paused() ? "paused" : "not paused",
                               s.flag ? "paused" : "not paused");
        }
        case StepKind::expect_rotation: {
            GameObject* o = e_.find_path(s.target);
            if (!o) return fmt::format("no object at '{}'", s.target);
            // Compared as rotations: [0, 360, 0] and [0, 0, 0] are the same turn.
            const quat actual = s.local ? o->local_rotation() : o->rotation();
            const quat wanted = quat_from_euler(s.position);
            const float dot = std::min(1.f, std::fabs(glm::dot(glm::normalize(actual), wanted)));
            const double apart = glm::degrees(2.0 * std::acos(static_cast<double>(dot)));
            if (apart <= s.tolerance) return {};
            return fmt::format("'{}' has {} rotation {}, expected {}: {:.3g} degrees apart (tolerance {:g})", s.target,
                               s.local ? "local" : "world", show(euler_from_quat(actual)), show(s.position), apart,
                               s.tolerance);
        }
        case StepKind::until: return run_until(s);
        case StepKind::expect_recorder: {
            std::vector<std::string> lines;
            if (!read_recorder(e_, s.recorder, lines)) return fmt::format("unknown recorder '{}'", s.recorder);
            for (const auto& l : lines)
                if (l.find(s.target) != std::string::npos)
                    return s.negate ? fmt::format("recorder '{}' has a line containing '{}': {}", s.recorder, s.target, l)
                                    : std::string();
            return s.negate ? std::string()
                            : fmt::format("no line of recorder '{}' contains '{}' ({} lines)", s.recorder, s.target,
                                          lines.size());
        }
        case StepKind::expect_activity_indicator: {
            const bool on = e_.device().activity_indicator_running();
            if (on == s.flag) return {};
            return fmt::format("the activity indicator is {}, expected {}", on ? "running" : "not running",
                               s.flag ? "running" : "not running");
        }
        case StepKind::expect_opened_url:
        case StepKind::expect_opened_urls: {
            const auto& urls = e_.device().opened_urls();
            const std::string list = urls.empty() ? "none" : json(urls).dump();
            if (s.kind == StepKind::expect_opened_urls)
                return urls == s.names ? std::string()
                                       : fmt::format("opened addresses are {}, expected {}", list, json(s.names).dump());
            for (const auto& u : urls)
                if (u.find(s.target) != std::string::npos) return {};
            return fmt::format("no opened address contains '{}' (opened: {})", s.target, list);
        }
        case StepKind::expect_quit: {
            const bool quit = e_.device().quit_requested();
            if (quit == s.flag) return {};
            return quit ? "the game asked to quit, expected it to keep running" : "the game has not asked to quit";
        }
        }
        return "unknown step";
    }

    Engine& e_;
    const Scenario& sc_;
    std::ostream& out_;
    ScenarioLimits limits_;
    std::int64_t frames_run_ = 0;
    std::vector<InputButton> tap_releases_;
    std::vector<PadButton> pad_releases_;
    vec2 pointer_{0.f};
    // Touch steps' fingers (1 to 10) where they are down; the first finger
    // down moves and holds the pointer, as a finger on the window's screen does.
    std::array<std::optional<vec2>, 10> fingers_{};
    std::int64_t primary_finger_ = 0;

    void move_finger(std::int64_t finger, vec2 at, bool down) {
        Input& in = e_.input();
        in.set_touch(finger, at, down);
        fingers_[static_cast<std::size_t>(finger - 1)] = down ? std::optional<vec2>(at) : std::nullopt;
        if (down && primary_finger_ == 0) primary_finger_ = finger;
        if (primary_finger_ != finger) return;
        pointer_ = at;
        in.set_pointer(at);
        in.set_pointer_held(down);
        if (!down) primary_finger_ = 0;
    }
    std::vector<std::size_t> log_marks_; // log lines written by the end of each step
};

} // namespace

ScenarioVerdict run_scenario(Engine& engine, const Scenario& scenario, std::ostream& out, ScenarioLimits limits) {
    return Runner(engine, scenario, out, limits).run();
}

} // namespace engine
