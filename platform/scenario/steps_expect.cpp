// Expectations: steps that check the scene, the store, the log, the
// recorders and the device, and "until", which waits for one of them.
#include "platform/scenario/step_type.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <fmt/format.h>

#include "platform/audio/audio_system.h"
#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/device/device.h"
#include "platform/physics/physics_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

using nlohmann::json;
using Role = StepType::Role;

// A preference value as a field would read: a number or a string.
json pref_json(const PrefValue& v) {
    // The type is lost here: an int 3 and a float 3.0 both become plain numbers. A caller that
    // cares about the type has to compare the variants first, as ExpectPrefStep::run does. After
    // the two tests only the string is left, so std::get cannot throw.
    if (auto* i = std::get_if<int>(&v)) return *i;
    if (auto* f = std::get_if<float>(&v)) return *f;
    return std::get<std::string>(v);
}

// ---- the scene --------------------------------------------------------------------
struct ExpectSceneStep final : StepType {
    ExpectSceneStep() : StepType("expect_scene", Role::expectation, {{R"md(`{"expect_scene": "MainMenu"}`)md",
                    R"md(the current scene has this name)md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.target = read_string(r.value, r.main_path, "a scene name"); }
    std::string run(StepRunner& r, const Step& s) const override {
        const std::string& now = r.e.scenes().current_scene();
        if (now == s.target) return {};
        // The hint about a pending load separates a wrong scene from a check made too early,
        // before the requested scene became the current one.
        return fmt::format("current scene is '{}', expected '{}'{}", now, s.target,
                           r.e.scenes().load_pending() ? " (a scene load is pending)" : "");
    }
};
const StepRegistration<ExpectSceneStep> expect_scene_step;

// The range, remembered value, other field or other key a live value is
// compared with; "" when it matches. `what` names the value in messages.
std::string compare_live(StepRunner& r, const Step& s, const json& actual, const std::string& what,
                         std::string (*show_value)(const json&)) {
    // The caller has already read `actual`; only the other side is fetched here, at run time.
    // Callers must deal with `equals` themselves: that case breaks out to the final return, which
    // reports a match without comparing anything.
    switch (s.compare) {
    case Step::Compare::equals: break; // each step's own
    case Step::Compare::field: {
        // The field to compare with is held as a nested Step with its own object, component and
        // field, so field_value() can read it exactly as it reads the main one.
        const Step& other = s.inner.front();
        json want;
        // Failing to read the other field fails the step with that reason; `want` is compared only
        // after a successful read.
        if (std::string f = r.field_value(other, want); !f.empty()) return f;
        if (json_matches(actual, want, s.tolerance)) return {};
        return fmt::format("{} is {}, expected {} ({}.{} on '{}')", what, show_value(actual), show_value(want),
                           other.component->name, other.field->name, other.target);
    }
    case Step::Compare::pref: {
        const auto want = read_pref(r.e.prefs(), s.other_pref);
        // An absent key is a failure in its own right. It is never treated as zero or as an empty
        // text.
        if (!want) return fmt::format("preference '{}' is absent, so {} has nothing to equal", s.other_pref, what);
        const json w = pref_json(*want);
        if (json_matches(actual, w, s.tolerance)) return {};
        return fmt::format("{} is {}, expected {} (preference '{}')", what, show_value(actual), show_value(w), s.other_pref);
    }
    case Step::Compare::unchanged: {
        // Remembered values are filed under the address of the Step. The Step that is checked must
        // be the same object that was remembered, since a copy would find no entry.
        const auto it = r.remembered.find(&s);
        if (it == r.remembered.end()) return fmt::format("nothing was remembered at step {}", *s.remember_at);
        // The read at the end of step K may itself have failed, for instance because the object
        // was not there. That reason is reported, as there is no earlier value to compare with.
        if (!it->second.why_not.empty())
            return fmt::format("at the end of step {}: {}", *s.remember_at, it->second.why_not);
        if (json_matches(actual, it->second.value, s.tolerance)) return {};
        return fmt::format("{} is {}, was {} at the end of step {}", what, show_value(actual),
                           show_value(it->second.value), *s.remember_at);
    }
    case Step::Compare::range: {
        // The pointer lets the number be taken from either form without copying. {"int": 3} is
        // unwrapped to 3, a plain field value stays as it is, and {"string": "x"} unwraps to a
        // text that the number test below turns down.
        const json* n = &actual;
        // A typed preference value is {"int": 3}; its number is what counts.
        if (actual.is_object() && actual.size() == 1) n = &actual.begin().value();
        if (!n->is_number()) return fmt::format("{} is {}, not a number", what, show_value(actual));
        const double v = n->get<double>();
        // A bound that was not given counts as met, and both ends are included. With at_least 1
        // and at_most 5, the value 5 passes and 5.5 fails.
        if ((!s.at_least || v >= *s.at_least) && (!s.at_most || v <= *s.at_most)) return {};
        if (s.at_least && s.at_most)
            return fmt::format("{} is {}, expected {:g} to {:g}", what, show_value(actual), *s.at_least, *s.at_most);
        // At least one bound is set by now, because with neither the test above would have
        // returned. So when at_least is empty, at_most can be dereferenced.
        return s.at_least ? fmt::format("{} is {}, expected at least {:g}", what, show_value(actual), *s.at_least)
                          : fmt::format("{} is {}, expected at most {:g}", what, show_value(actual), *s.at_most);
    }
    }
    // Only the `equals` case gets this far; every other case returns from inside the switch.
    return {};
}

// A free function with this exact signature, so that it can be passed as the show_value pointer of
// compare_live; json::dump is a member with default arguments and does not fit.
std::string dump_json(const json& v) { return v.dump(); }

// Compares one component field with a fixed value or a live one. parse() settles which comparison
// applies; run() reads the field, handles `equals` itself and passes the other kinds to
// compare_live.
struct ExpectFieldStep final : StepType {
    ExpectFieldStep() : StepType("expect_field", Role::expectation, {{R"md(`{"expect_field": "Manager", "component": "GameManager", "field": "score", "equals": 5, "tolerance": 0.0001}`)md",
                    R"md(the field, read as JSON the way a scene file writes it, equals the value; numbers (also inside lists and vectors) may differ by `tolerance` (default 0.0001). References read as object paths (or `null`), templates and assets as names, rotations as Euler degrees in [0, 360))md"},
                    {R"md(`{"expect_field": "Player", "component": "Health", "field": "hp", "equals_field": {"object": "Player 2", "field": "hp"}}`)md",
                     R"md(the field equals another field, read the same way when the step runs (within `tolerance`); the other one is `object` (with `index` if needed), `field`, and `component` when it is of another type)md"},
                    {R"md(`{"expect_field": "Manager", "component": "GameManager", "field": "score", "equals_pref": "score"}`)md",
                     R"md(the field equals the value of that preference key (a number or text, within `tolerance`); an absent key fails)md"},
                    {R"md(`{"expect_field": "Manager", "component": "GameManager", "field": "score", "unchanged_since_step": K}`)md",
                     R"md(the field has the value it had at the end of step K (counting from 1, an earlier step), within `tolerance`)md"},
                    {R"md(`{"expect_field": "Manager", "component": "GameManager", "field": "score", "at_least": 1, "at_most": 5}`)md",
                     R"md(the field is a number in that range (both ends included; give one or both))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        r.component(s);
        r.field(s);
        // The callback keeps the expected value as raw JSON. No conversion is needed, because
        // run() gets the field as JSON too and the two are matched in that form.
        r.comparison(s, "\"equals\" (the expected value)", [&](const json& v, const std::string&) { s.value = v; });
        r.tolerance(s, 1e-4);
    }
    // Uses the same read as run(), so a value remembered at the end of step K and the one checked
    // later have the same JSON form and can be compared directly.
    std::string current_value(StepRunner& r, const Step& s, json& out) const override { return r.field_value(s, out); }
    std::string run(StepRunner& r, const Step& s) const override {
        json actual;
        // A missing object or component ends the step here with its own reason, before `actual` is
        // used.
        if (std::string f = r.field_value(s, actual); !f.empty()) return f;
        const std::string what = fmt::format("{}.{} on '{}'", s.component->name, s.field->name, s.target);
        // This must come before the match below: s.value is filled only by the "equals" callback,
        // so for the other kinds it holds no expected value.
        if (s.compare != Step::Compare::equals) return compare_live(r, s, actual, what, dump_json);
        if (json_matches(actual, s.value, s.tolerance)) return {};
        return fmt::format("{} is {}, expected {}", what, actual.dump(), s.value.dump());
    }
};
const StepRegistration<ExpectFieldStep> expect_field_step;

// Works like expect_field but without an object: parse() resolves the type and its static field
// once, and later reads go straight through the field's registered address.
struct ExpectStaticStep final : StepType {
    ExpectStaticStep()
        : StepType("expect_static", Role::expectation,
                   {{R"md(`{"expect_static": "MainMenuUI", "field": "numbers1", "equals": 2}`)md",
                     R"md(a static field of a component type (one the type registers as static: it belongs to no object and outlives scene loads) equals the value; it takes every comparison `expect_field` takes (`tolerance`, `equals_field`, `equals_pref`, `unchanged_since_step`, `at_least`, `at_most`))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        const std::string type = read_string(r.value, r.main_path, "a component type name");
        s.component = Registry::global().find(type);
        // The type and the field are both checked while parsing, so run() can dereference
        // s.component and s.static_field without testing them.
        if (!s.component) r.fail(r.main_path, fmt::format("unknown component type '{}'", type));
        const std::string name = read_string(r.m.need("field", "a static field name"), r.m.at("field"), "a static field name");
        s.static_field = s.component->static_field(name);
        if (!s.static_field) {
            std::string list;
            // Gathers the names the type does offer, as in "a, b", so that a misspelt field can be
            // corrected from the message alone.
            for (const auto& f : s.component->static_fields) list += (list.empty() ? "" : ", ") + f.info.name;
            r.fail(r.m.at("field"), fmt::format("{} has no static field '{}' (static fields: {})", type, name,
                                                list.empty() ? "none" : list));
        }
        s.target = type;
        r.comparison(s, "\"equals\" (the expected value)", [&](const json& v, const std::string&) { s.value = v; });
        r.tolerance(s, 1e-4);
    }
    // Nothing has to be looked up in the scene, so this read has no way to fail and always returns
    // the empty text.
    std::string current_value(StepRunner&, const Step& s, json& out) const override {
        out = field_to_json(s.static_field->info, s.static_field->address);
        return {};
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // The value is taken from memory at the address each time the step runs, so changes made
        // since parsing are seen.
        const json actual = field_to_json(s.static_field->info, s.static_field->address);
        const std::string what = fmt::format("{}.{} (static)", s.component->name, s.static_field->info.name);
        if (s.compare != Step::Compare::equals) return compare_live(r, s, actual, what, dump_json);
        if (json_matches(actual, s.value, s.tolerance)) return {};
        return fmt::format("{} is {}, expected {}", what, actual.dump(), s.value.dump());
    }
};
const StepRegistration<ExpectStaticStep> expect_static_step;

// The two flags are optional booleans, so "not asked about" stays distinct from "expected false".
// The documented example passes when the object's own flag is on while its hierarchy flag is off.
struct ExpectActiveStep final : StepType {
    ExpectActiveStep() : StepType("expect_active", Role::expectation, {{R"md(`{"expect_active": "Canvas/Panel", "self": true, "in_hierarchy": false}`)md",
                    R"md(the object's own active flag and/or its active-in-hierarchy flag (give one or both))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        if (const json* a = r.m.take("self")) s.active_self = read_bool(*a, r.m.at("self"));
        if (const json* a = r.m.take("in_hierarchy")) s.active_in_hierarchy = read_bool(*a, r.m.at("in_hierarchy"));
        // With neither flag given, run() would skip both tests and pass whatever the state of the
        // object.
        if (!s.active_self && !s.active_in_hierarchy) r.fail(r.path(), "needs \"self\" or \"in_hierarchy\" (true or false)");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        auto word = [](bool on) { return on ? "active" : "inactive"; };
        // The object's own flag is tested first, so when both differ from what was asked only this
        // one is reported.
        if (s.active_self && o->active_self() != *s.active_self)
            return fmt::format("'{}' is {} itself, expected {}", s.target, word(o->active_self()), word(*s.active_self));
        if (s.active_in_hierarchy && o->active_in_hierarchy() != *s.active_in_hierarchy)
            return fmt::format("'{}' is {} in the hierarchy, expected {}", s.target, word(o->active_in_hierarchy()),
                               word(*s.active_in_hierarchy));
        return {};
    }
};
const StepRegistration<ExpectActiveStep> expect_active_step;

struct ExpectExistsStep final : StepType {
    ExpectExistsStep() : StepType("expect_exists", Role::expectation, {{R"md(`{"expect_exists": "Music"}`)md",
                    R"md(at least one object at the path; with `"count": N`, exactly N (names may repeat, so every object at the path counts))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s, false);
        // -1 stands for "no count given", which asks for at least one object. It has to differ
        // from 0, which asks for none; the range given to read_int keeps -1 from being entered by
        // hand.
        s.count = -1;
        if (const json* c = r.m.take("count")) s.count = read_int(*c, r.m.at("count"), 0, 1'000'000, "a whole number >= 0");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Takes all objects at the path instead of choosing one with find_object, since having
        // none or several is a valid answer here and not an error.
        const std::size_t n = objects_at(r.e, s.target).size();
        if (s.count < 0) return n > 0 ? std::string() : fmt::format("no object at '{}'", s.target);
        // The cast is sound only because negative counts returned on the line above; -1 would
        // otherwise turn into a huge unsigned number.
        if (n == static_cast<std::size_t>(s.count)) return {};
        return fmt::format("{} objects at '{}', expected {}", n, s.target, s.count);
    }
};
const StepRegistration<ExpectExistsStep> expect_exists_step;

struct ExpectGoneStep final : StepType {
    ExpectGoneStep() : StepType("expect_gone", Role::expectation, {{R"md(`{"expect_gone": "Enemy"}`)md",
                    R"md(no object at the path (destroyed, or never there))md"}}) {}
    void parse(StepReader& r, Step& s) const override { r.object_path(s, false); }
    std::string run(StepRunner& r, const Step& s) const override {
        // Every object at the path counts, so if two share a name and one of them is destroyed,
        // the step still fails and reports 1 object.
        const std::size_t n = objects_at(r.e, s.target).size();
        return n == 0 ? std::string() : fmt::format("'{}' still exists ({} objects)", s.target, n);
    }
};
const StepRegistration<ExpectGoneStep> expect_gone_step;

// Two kinds of tolerance exist. A single number is the radius of a sphere around the expected
// point; three numbers are the half sizes of a box. parse() sets axis_tolerance only for the box,
// and run() picks the test by whether it is set.
struct ExpectPositionStep final : StepType {
    ExpectPositionStep() : StepType("expect_position", Role::expectation, {{R"md(`{"expect_position": "Player", "equals": [0, 1, 0], "tolerance": 0.001}`)md",
                    R"md(the world position is within `tolerance` (a distance, default 0.001))md"},
                    {R"md(`{"expect_position": "Player/Eyes", "equals": [0, 0.8, 0], "local": true, "tolerance": [0.05, 0.01, 0.05]}`)md",
                     R"md(`"local": true` reads the position relative to the parent; a `tolerance` of three numbers allows that much on each axis (x, y, z) instead of a distance)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        const auto p = read_floats(r.m.need("equals", "the expected world position"), r.m.at("equals"), 3,
                                   "a position [x, y, z]");
        s.position = vec3(p[0], p[1], p[2]);
        // `t` stays in scope in the else branch, where it is either null, which gives the default
        // of 0.001, or something other than a list, which is read as a single distance.
        if (const json* t = r.m.take("tolerance"); t && t->is_array()) {
            const auto a = read_floats(*t, r.m.at("tolerance"), 3, "a distance >= 0 or [x, y, z] distances >= 0");
            // The signs are checked here because read_floats is given only a length and a
            // description, unlike read_number, which takes limits. A negative entry could never be
            // met by an absolute difference.
            if (a[0] < 0.f || a[1] < 0.f || a[2] < 0.f)
                r.fail(r.m.at("tolerance"), fmt::format("expects a distance >= 0 or [x, y, z] distances >= 0, got {}", t->dump()));
            s.axis_tolerance = vec3(a[0], a[1], a[2]);
        } else {
            s.tolerance = t ? read_number(*t, r.m.at("tolerance"), 0, 1e9, "a distance >= 0 or [x, y, z] distances >= 0")
                            : 1e-3;
        }
        if (const json* l = r.m.take("local")) s.local = read_bool(*l, r.m.at("local"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        // The same expected point is measured against either frame. The messages carry " (local)",
        // so that a parent-relative position is not mistaken for a world one.
        const vec3 p = s.local ? o->local_position() : o->position();
        const char* where = s.local ? " (local)" : "";
        if (s.axis_tolerance) {
            // Each axis is judged alone. With a tolerance of [0.05, 0.01, 0.05], an offset of
            // (0.04, 0, 0.04) passes, although its length of about 0.057 would fail a distance of
            // 0.05.
            const vec3 d = glm::abs(p - s.position);
            const vec3& t = *s.axis_tolerance;
            if (d.x <= t.x && d.y <= t.y && d.z <= t.z) return {};
            return fmt::format("'{}' is at {}{}, expected {} within {} on each axis", s.target, show(p), where,
                               show(s.position), show(t));
        }
        // An offset of exactly the tolerance passes. The test is written for success, so a
        // position containing NaN compares false and ends in the failure message.
        if (glm::length(p - s.position) <= s.tolerance) return {};
        return fmt::format("'{}' is at {}{}, expected {} within {:g}", s.target, show(p), where, show(s.position),
                           s.tolerance);
    }
};
const StepRegistration<ExpectPositionStep> expect_position_step;

// Adds up the active objects over a list of paths. The paths are looked up anew on each run, so
// objects created or destroyed since parsing are taken into account.
struct ExpectActiveCountStep final : StepType {
    ExpectActiveCountStep()
        : StepType("expect_active_count", Role::expectation,
                   {{R"md(`{"expect_active_count": ["Enemy 1", "Enemy 2", "Enemy 3"], "equals": 2}`)md",
                     R"md(exactly that many of the objects at these paths are active in the hierarchy (every object at each path counts; a path with none adds nothing))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // An empty list could only ever count zero, so it is refused as a mistake in the scenario.
        if (!r.value.is_array() || r.value.empty())
            r.fail(r.main_path, fmt::format("expects a non-empty list of object paths, got {}", r.value.dump()));
        for (std::size_t i = 0; i < r.value.size(); ++i)
            s.names.push_back(read_string(r.value[i], json_child(r.main_path, i), "an object path"));
        s.count = read_int(r.m.need("equals", "the number of active objects"), r.m.at("equals"), 0, 1'000'000,
                           "a whole number >= 0");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        std::int64_t n = 0;
        std::string active;
        // Paths are not made unique: one listed twice adds its active objects twice. A path that
        // leads to nothing adds nothing and is not an error.
        for (const auto& path : s.names)
            for (GameObject* o : objects_at(r.e, path))
                if (o->active_in_hierarchy()) {
                    ++n;
                    // The inner parentheses make the right side a std::string before the separator
                    // is added; two plain character pointers could not be joined with +. A path
                    // with two active objects is listed twice, so the list has as many entries as
                    // the count.
                    active += (active.empty() ? "" : ", ") + ("'" + path + "'");
                }
        if (n == s.count) return {};
        return fmt::format("{} of them are active, expected {} (active: {})", n, s.count, active.empty() ? "none" : active);
    }
};
const StepRegistration<ExpectActiveCountStep> expect_active_count_step;

// Checks that a component is there or, with "present": false, that it is not. A missing object
// fails both forms, so a misspelt path cannot satisfy the negative one.
struct ExpectComponentStep final : StepType {
    ExpectComponentStep()
        : StepType("expect_component", Role::expectation,
                   {{R"md(`{"expect_component": "Player", "component": "Rigidbody", "present": false}`)md",
                     R"md(the object has a component of that type (`"present"`, default true) or has none (`false`); one being destroyed at the end of this frame counts as gone)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        r.component(s);
        // The default is set before the optional key is read, so leaving out "present" means that
        // the component is required.
        s.flag = true;
        if (const json* p = r.m.take("present")) s.flag = read_bool(*p, r.m.at("present"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        Component* c = nullptr;
        const std::string why = r.find_component(s, c);
        // find_component gives no component both when the object is missing and when only the
        // component is, and the start of its message is what tells them apart. If that message
        // were reworded to no longer begin with "no object", a step with "present": false would
        // pass on a path that leads nowhere.
        if (!c && why.rfind("no object", 0) == 0) return why;
        if ((c != nullptr) == s.flag) return {};
        // When the component was required, reaching this line means it was not found, so `why`
        // already holds the reason. Otherwise one was found that should not be there.
        return s.flag ? why : fmt::format("'{}' has a {}, expected none", s.target, s.component->name);
    }
};
const StepRegistration<ExpectComponentStep> expect_component_step;

struct ExpectTagStep final : StepType {
    ExpectTagStep()
        : StepType("expect_tag", Role::expectation,
                   {{R"md(`{"expect_tag": "Player", "equals": "Player"}`)md",
                     R"md(the object's tag is this (`"Untagged"` when none was given))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        // s.target already holds the object's path, so the expected tag goes into s.names as its
        // only entry, and run() reads it back with front().
        s.names.push_back(read_string(r.m.need("equals", "the expected tag"), r.m.at("equals"), "a tag"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        if (o->tag() == s.names.front()) return {};
        return fmt::format("'{}' is tagged '{}', expected '{}'", s.target, o->tag(), s.names.front());
    }
};
const StepRegistration<ExpectTagStep> expect_tag_step;

// Measures a single angle between the actual and the expected rotation instead of comparing three
// Euler numbers, since different triples can describe the same rotation.
struct ExpectRotationStep final : StepType {
    ExpectRotationStep() : StepType("expect_rotation", Role::expectation, {{R"md(`{"expect_rotation": "Player/Eyes", "equals": [10, 90, 0], "tolerance": 0.1}`)md",
                    R"md(the object's world rotation, in Euler degrees `[pitch, yaw, roll]` as scene files write them, is within `tolerance` degrees (default 0.1) of this one; `"local": true` reads the rotation relative to the parent instead. Compared as rotations, so `[0, -90, 0]` and `[0, 270, 0]` are the same)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        const auto e = read_floats(r.m.need("equals", "the expected [pitch, yaw, roll] in degrees"), r.m.at("equals"), 3,
                                   "Euler degrees [pitch, yaw, roll]");
        // Here s.position carries Euler degrees, not a point; run() turns them into a quaternion.
        s.position = vec3(e[0], e[1], e[2]);
        // Two rotations are never more than 180 degrees apart, so a larger tolerance would mean
        // nothing, and 180 itself accepts every rotation.
        r.tolerance(s, 0.1, 180, "an angle in degrees from 0 to 180");
        if (const json* l = r.m.take("local")) s.local = read_bool(*l, r.m.at("local"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        // Compared as rotations: [0, 360, 0] and [0, 0, 0] are the same turn.
        const quat actual = s.local ? o->local_rotation() : o->rotation();
        const quat wanted = quat_from_euler(s.position);
        // A quaternion and its negative are the same rotation, so the sign of the dot product is
        // dropped. The cap at 1 is needed because rounding can push the product slightly above it,
        // and acos would then give NaN, which fails any tolerance.
        const float dot = std::min(1.f, std::fabs(glm::dot(glm::normalize(actual), wanted)));
        // The dot product is the cosine of half the angle, hence the factor 2. A value of 0.7071
        // gives acos 45 degrees, so the rotations are 90 degrees apart; a value of 1 gives 0.
        // Floats just below 1 lie about 6e-8 apart, which makes the smallest non-zero angle seen
        // here about 0.04 degrees, under the default tolerance of 0.1.
        const double apart = glm::degrees(2.0 * std::acos(static_cast<double>(dot)));
        if (apart <= s.tolerance) return {};
        // The angle is printed next to the Euler triples because they can look far apart while the
        // rotations are close, or the other way round.
        return fmt::format("'{}' has {} rotation {}, expected {}: {:.3g} degrees apart (tolerance {:g})", s.target,
                           s.local ? "local" : "world", show(euler_from_quat(actual)), show(s.position), apart,
                           s.tolerance);
    }
};
const StepRegistration<ExpectRotationStep> expect_rotation_step;

// Casts one ray when the step runs and compares the path of the first object hit with the expected
// one and, on request, the path of the rigid body that the collider belongs to.
struct ExpectRaycastStep final : StepType {
    ExpectRaycastStep() : StepType("expect_raycast", Role::expectation, {{R"md(`{"expect_raycast": [0, 10, 0], "direction": [0, -1, 0], "max_distance": 20, "hits": "Crate", "body": "Crate"}`)md",
                    R"md(a ray from the point (default layers, no distance limit unless `max_distance`) first hits the object at `hits` (`null`: hits nothing); with `body`, the hit collider belongs to the rigid body on that object (`null`: to no body))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        const auto o = read_floats(r.value, r.main_path, 3, "a ray origin [x, y, z]");
        s.position = vec3(o[0], o[1], o[2]);
        const auto d = read_floats(r.m.need("direction", "the ray direction"), r.m.at("direction"), 3, "a direction [x, y, z]");
        s.direction = vec3(d[0], d[1], d[2]);
        // A zero vector points nowhere, so it is turned down while parsing and run() can rely on
        // having a direction.
        if (glm::length(s.direction) <= 0.f) r.fail(r.m.at("direction"), "expects a non-zero direction");
        // A negative amount means that no limit was given. A limit of 0 is allowed and is kept
        // apart from it by the range given to read_number.
        s.amount = -1.0;
        if (const json* t = r.m.take("max_distance"))
            s.amount = read_number(*t, r.m.at("max_distance"), 0, 1e9, "a distance >= 0");
        // "hits" must always be written, even for a miss: null is an answer of its own and leaves
        // hit_path empty, while a missing key is an error.
        const json& hits = r.m.need("hits", "the object path the ray hits, or null for nothing");
        if (!hits.is_null()) s.hit_path = read_string(hits, r.m.at("hits"), "an object path or null");
        if (const json* b = r.m.take("body")) {
            // body_path is an optional inside an optional. An empty outer one means "body" was not
            // given and is not checked; a set outer one with an empty inner one means null, so the
            // collider must have no body. The explicit inner type matters, as assigning
            // std::nullopt would clear the outer one and drop the check.
            if (b->is_null()) s.body_path = std::optional<std::string>();
            else s.body_path = std::optional<std::string>(read_string(*b, r.m.at("body"), "an object path or null"));
        }
    }
    std::string run(StepRunner& r, const Step& s) const override {
        RaycastHit hit;
        // The -1 from parse() becomes an infinite range; any other amount is used as it stands.
        const float max = s.amount < 0 ? std::numeric_limits<float>::infinity() : static_cast<float>(s.amount);
        const bool any = raycast(r.e, s.position, s.direction, hit, max);
        // hit.object is read only when the ray met something; after a miss the hit holds no object
        // to ask for a path.
        const std::string got = any ? hit.object->path() : std::string("nothing");
        if (!s.hit_path) return any ? fmt::format("the ray hits '{}', expected nothing", got) : "";
        // `any` is tested as well as the text, because the placeholder "nothing" could be equal to
        // the path of a real object.
        if (!any || got != *s.hit_path)
            return fmt::format("the ray hits {}, expected '{}'", any ? "'" + got + "'" : got, *s.hit_path);
        if (s.body_path) {
            // No rigid body on the hit and null in the scenario both become the empty text, so one
            // comparison covers all four combinations. The body's object is read only when there
            // is a body, and it may be a different object from the one that was hit.
            const std::string body = hit.rigidbody ? hit.body_object->path() : std::string();
            const std::string want = s.body_path->value_or("");
            if (body != want)
                return fmt::format("the ray hits '{}' whose body is {}, expected {}", got,
                                   body.empty() ? "none" : "'" + body + "'", want.empty() ? "none" : "'" + want + "'");
        }
        return {};
    }
};
const StepRegistration<ExpectRaycastStep> expect_raycast_step;

// ---- the store --------------------------------------------------------------------
// A preference as JSON, typed: {"int": 3}, {"float": 0.5}, {"string": "x"};
// null when absent.
json typed_pref(const std::optional<PrefValue>& v) {
    // The type is stored as the key, so an int 3 and a float 3 stay different, which plain numbers
    // would not. Absence becomes JSON null, so "absent then and now" can be compared like any
    // other pair.
    if (!v) return nullptr;
    // The doubled braces matter: a list holding one pair whose first part is a text becomes a JSON
    // object with that key.
    if (auto* i = std::get_if<int>(&*v)) return {{"int", *i}};
    if (auto* f = std::get_if<float>(&*v)) return {{"float", *f}};
    return {{"string", std::get<std::string>(*v)}};
}

// The readable form of what typed_pref builds, passed to compare_live for its messages: {"int": 3}
// reads "int 3" and null reads "absent".
std::string show_typed_pref(const json& v) {
    if (v.is_null()) return "absent";
    // Any other shape is printed as raw JSON. This also guarantees exactly one member, so begin()
    // below can be dereferenced.
    if (!v.is_object() || v.size() != 1) return v.dump();
    // Through the object's own iterator: a structured binding to the items()
    // proxy's value would outlive the temporary proxy it points into.
    const auto first = v.begin();
    const std::string& type = first.key();
    const json& value = first.value();
    if (type == "string") return fmt::format("string {}", value.dump());
    // A float widened to double would be dumped with stray digits, 0.1 as 0.10000000149011612;
    // {:g} prints 0.1.
    if (type == "float" && value.is_number()) return fmt::format("float {:g}", value.get<double>());
    return fmt::format("{} {}", type, value.dump());
}

// Checks one key of the store. The forms differ in whether the type counts: it does for a fixed
// value, another key and an earlier step, but not for a field or a range. run() sorts them out in
// that light before comparing.
struct ExpectPrefStep final : StepType {
    ExpectPrefStep() : StepType("expect_pref", Role::expectation, {{R"md(`{"expect_pref": "score", "equals": 750}`)md",
                    R"md(the key holds a value of that type and value (typed as in `prefs`: `750` wants an int, `750.0` a float; floats within `tolerance`, default 0.0001))md"},
                    {R"md(`{"expect_pref": "score", "absent": true}`)md",
                    R"md(the key is not in the store)md"},
                    {R"md(`{"expect_pref": "best", "equals_pref": "score"}`)md",
                     R"md(the key holds the same type and value as the other key (floats within `tolerance`))md"},
                    {R"md(`{"expect_pref": "score", "equals_field": {"object": "Manager", "component": "GameManager", "field": "score"}}`)md",
                     R"md(the key's value (of any type) equals that field, as for `expect_field`)md"},
                    {R"md(`{"expect_pref": "score", "unchanged_since_step": K}`)md",
                     R"md(the key holds what it held at the end of step K, type and value (absent then and now counts as unchanged))md"},
                    {R"md(`{"expect_pref": "score", "at_least": 100, "at_most": 900}`)md",
                     R"md(the key holds a number (int or float) in that range)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.target = read_string(r.value, r.main_path, "a preference key");
        if (const json* absent = r.m.take("absent")) {
            // Each other comparison is tried by name, so the message can say which key clashes
            // with "absent".
            for (const char* other : {"equals", "equals_field", "equals_pref", "unchanged_since_step", "at_least", "at_most"})
                if (r.m.take(other)) r.fail(r.path(), fmt::format("\"{}\" and \"absent\" exclude each other", other));
            // In this form comparison() is not called and s.pref stays empty. run() takes an
            // `equals` comparison without a value to mean that the key must be absent.
            if (!(absent->is_boolean() && absent->get<bool>())) r.fail(r.m.at("absent"), "expects true");
        } else {
            // The callback converts the value while parsing, because the way it is written decides
            // the type: 750 is an int and 750.0 a float.
            r.comparison(s, "\"equals\" (a typed value) or \"absent\": true",
                         [&](const json& v, const std::string& at) { s.pref = read_pref_value(v, at); });
        }
        r.tolerance(s, 1e-4);
    }
    std::string current_value(StepRunner& r, const Step& s, json& out) const override {
        // An absent key is remembered as null and not reported as a failure, which is what lets
        // unchanged_since_step accept a key that was missing both times.
        out = typed_pref(read_pref(r.e.prefs(), s.target));
        return {};
    }
    std::string run(StepRunner& r, const Step& s) const override {
        const auto actual = read_pref(r.e.prefs(), s.target);
        // This has to come before the absence checks below: for this comparison a missing key is a
        // valid state, to be matched against the remembered one.
        if (s.compare == Step::Compare::unchanged)
            return compare_live(r, s, typed_pref(actual), fmt::format("preference '{}'", s.target), show_typed_pref);
        if (s.compare != Step::Compare::equals || !s.pref) {
            // The "absent" form. It is the only one, apart from the unchanged case above, in which
            // a missing key can pass.
            if (!s.pref && s.compare == Step::Compare::equals)
                return actual ? fmt::format("preference '{}' is {}, expected absent", s.target, show(*actual)) : "";
            if (!actual) return fmt::format("preference '{}' is absent", s.target);
            // Against a field or a range the number counts, whatever its type;
            // against another key the type must match too.
            if (s.compare == Step::Compare::pref) {
                // Only a difference in type is settled here. If the other key is absent,
                // compare_live below reads it again and reports that.
                const auto other = read_pref(r.e.prefs(), s.other_pref);
                // The variant index stands for the type, so an int 3 against a float 3.0 fails
                // here, although pref_json would turn both into equal numbers.
                if (other && other->index() != actual->index())
                    return fmt::format("preference '{}' is {}, expected {} (preference '{}')", s.target, show(*actual),
                                       show(*other), s.other_pref);
            }
            // The typed form is passed so that the message can say "int 3"; compare_live unwraps
            // it before testing the bounds.
            if (s.compare == Step::Compare::range)
                return compare_live(r, s, typed_pref(actual), fmt::format("preference '{}'", s.target), show_typed_pref);
            // Fields and other keys are compared as plain numbers or texts, so the tagged object
            // from typed_pref would have the wrong shape here.
            return compare_live(r, s, pref_json(*actual), fmt::format("preference '{}'", s.target), dump_json);
        }
        if (!actual) return fmt::format("preference '{}' is absent, expected {}", s.target, show(*s.pref));
        // The type has to agree before any value is looked at, so a stored 750.0 fails against an
        // expected 750. Only floats are then given the tolerance; ints and strings must be equal.
        // The std::get calls below rely on this test as well.
        bool same = actual->index() == s.pref->index();
        if (same && std::holds_alternative<float>(*actual))
            same = std::fabs(std::get<float>(*actual) - std::get<float>(*s.pref)) <= s.tolerance;
        else if (same)
            same = *actual == *s.pref;
        return same ? std::string() : fmt::format("preference '{}' is {}, expected {}", s.target, show(*actual), show(*s.pref));
    }
};
const StepRegistration<ExpectPrefStep> expect_pref_step;

// ---- the log ----------------------------------------------------------------------
// expect_log (with its count) and expect_no_log, over every line kept or
// only those written after the step named by since_step.
template <bool Present>
struct LogStep final : StepType {
    // One template serves both steps: Present selects the name, the documentation and, in run(),
    // whether a match is wanted or forbidden.
    LogStep()
        : StepType(Present ? "expect_log" : "expect_no_log", Role::expectation,
                   Present ? std::vector<StepDoc>{{R"md(`{"expect_log": "text"}`)md",
                    R"md(some engine log line so far contains the text)md"},
                    {R"md(`{"expect_log": "text", "count": N}`)md",
                    R"md(exactly N engine log lines so far contain the text (`0`: none))md"},
                    {R"md(`{"expect_log": "text", "count": 1, "since_step": K}`)md",
                    R"md(with `since_step`, only lines written after step K (counting steps from 1, an earlier step than this one) count: "logged once after the press")md"},
                    {R"md(`{"expect_log": "text", "from": "ComponentType"}`)md",
                     R"md(with `from`, only lines written by a component of that type count (`count` and `since_step` work too); a `from` that is not a registered type is an object path, and only lines written by a component on that object count (a path that leads to no object fails the step). The engine's own lines come from no component)md"}} : std::vector<StepDoc>{{R"md(`{"expect_no_log": "text"}`)md",
                    R"md(no engine log line so far contains it (`since_step` and `from` work here too))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.target = read_string(r.value, r.main_path, "a text to look for");
        // -1 means no exact count was asked for. For expect_no_log it always stays so, as "count"
        // is read only when Present is true.
        s.count = -1;
        if (Present)
            if (const json* c = r.m.take("count")) s.count = read_int(*c, r.m.at("count"), 0, 1'000'000, "a whole number >= 0");
        r.since_step(s);
        if (const json* f = r.m.take("from")) {
            s.names.push_back(read_string(*f, r.m.at("from"), "a component type or an object path"));
            // A null component afterwards tells run() that "from" is an object path. The type
            // lookup wins, so an object with the same name as a registered type cannot be selected
            // this way.
            s.component = Registry::global().find(s.names.front());
        }
    }
    std::string run(StepRunner& r, const Step& s) const override {
        const Log& log = r.e.log();
        // The two lists run in parallel: sources[i] tells which component and object wrote
        // lines[i].
        const auto& lines = log.lines();
        const auto& sources = log.sources();
        // The log drops its oldest lines, so positions are counted over everything ever written.
        // With 1200 lines written and 1000 kept, the first kept line has the absolute number 200.
        const std::size_t first_kept = log.written() - lines.size();
        // A mark is an absolute line number like first_kept, not an index into `lines`. Steps
        // count from 1 and the marks from 0, hence the minus one. Without since_step the search
        // begins at the very first line.
        const std::size_t from = s.since_step ? r.log_marks[static_cast<std::size_t>(*s.since_step - 1)] : 0;
        std::string after = s.since_step ? fmt::format(" after step {}", *s.since_step) : std::string();
        if (!s.names.empty()) {
            // Not a type: an object path, which must lead somewhere, so a
            // misspelt one cannot make expect_no_log pass.
            if (!s.component && objects_at(r.e, s.names.front()).empty())
                return fmt::format("\"from\": no component type or object '{}'", s.names.front());
            after += fmt::format(" from {}", s.component ? s.names.front() : "'" + s.names.front() + "'");
        }
        // The note is added only when the range asked for starts before the oldest kept line,
        // since only then could lines that mattered have been dropped.
        const std::string dropped =
            from < first_kept ? fmt::format(" (the log keeps only its most recent {} lines)", lines.size()) : "";
        std::int64_t n = 0;
        const std::string* first = nullptr;
        // Turns the absolute start into an index. With 200 lines dropped, a mark at 250 starts at
        // index 50, while a mark at 150 starts at 0. The comparison also keeps the unsigned
        // subtraction from wrapping round.
        for (std::size_t i = from > first_kept ? from - first_kept : 0; i < lines.size(); ++i) {
            if (lines[i].find(s.target) == std::string::npos) continue;
            // The name is compared with the writer's type or with its object path, depending on
            // how "from" was understood while parsing. A line must pass both this and the text
            // filter to count.
            if (!s.names.empty() && (s.component ? sources[i].type : sources[i].object_path) != s.names.front()) continue;
            if (!first) first = &lines[i];
            ++n;
        }
        // The first match is quoted, so the unwanted line can be seen without opening the log.
        if (!Present) return first ? fmt::format("a log line{} contains '{}': {}", after, s.target, *first) : std::string();
        // Without a count one match is enough; with a count the number must be exact, so one line
        // too many fails just as one too few does.
        if (s.count < 0) return n > 0 ? std::string() : fmt::format("no log line{} contains '{}'{}", after, s.target, dropped);
        if (n == s.count) return {};
        return fmt::format("{} log lines{} contain '{}', expected {}{}", n, after, s.target, s.count, dropped);
    }
};
// Each instantiation is a type of its own with its own step name, so each needs its own
// registration.
const StepRegistration<LogStep<true>> expect_log_step;
const StepRegistration<LogStep<false>> expect_no_log_step;

// Searches the lines of a named recorder, much as expect_log searches the log. The starting point
// differs: it is a line count that current_value() supplies at the end of step K and that run()
// finds again among the remembered values.
struct ExpectRecorderStep final : StepType {
    ExpectRecorderStep() : StepType("expect_recorder", Role::expectation, {{R"md(`{"expect_recorder": "audio", "contains": "text"}`)md",
                    R"md(some line of a headless recorder contains the text (`"not_contains"`: none does). An unknown recorder name is a malformed scenario)md"},
                    {R"md(`{"expect_recorder": "audio", "contains": "text", "count": N, "since_step": K}`)md",
                     R"md(exactly N lines contain the text (`0`: none); with `since_step`, only lines recorded after step K count (a recorder keeps its most recent 4096 lines, and a count that reaches further back says so))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.recorder = read_string(r.value, r.main_path, "a recorder name");
        const auto known = recorder_names();
        // An unknown name is refused while parsing, with the known ones listed, so a misspelt
        // recorder cannot make "not_contains" pass for want of lines.
        if (std::find(known.begin(), known.end(), s.recorder) == known.end()) {
            std::string list;
            for (const auto& n : known) list += (list.empty() ? "" : ", ") + n;
            r.fail(r.main_path, fmt::format("unknown recorder '{}' (known: {})", s.recorder, list.empty() ? "none" : list));
        }
        const json* c = r.m.take("contains");
        const json* n = r.m.take("not_contains");
        if (c && n) r.fail(r.path(), "\"contains\" and \"not_contains\" exclude each other");
        // Together with the test above this leaves exactly one of the two set, which is what
        // allows the choice of pointer to dereference below.
        if (!c && !n) r.fail(r.path(), "needs \"contains\" or \"not_contains\" (a text)");
        s.negate = n != nullptr;
        s.target = read_string(c ? *c : *n, r.m.at(c ? "contains" : "not_contains"), "a text to look for");
        s.count = -1;
        if (const json* k = r.m.take("count")) {
            // A count alongside "not_contains" would contradict it; "contains" with a count of 0
            // says the same thing as the negative form.
            if (s.negate) r.fail(r.m.at("count"), "counts lines that contain the text: use \"contains\" with it");
            s.count = read_int(*k, r.m.at("count"), 0, 1'000'000, "a whole number >= 0");
        }
        // The recorder's line count is remembered at the end of that step.
        r.since_step(s);
        // Setting remember_at as well puts this step through the same mechanism as
        // unchanged_since_step, though here the remembered value marks a starting point and is not
        // something to equal.
        s.remember_at = s.since_step;
    }
    std::string current_value(StepRunner& r, const Step& s, json& out) const override {
        std::vector<std::string> lines;
        if (!read_recorder(r.e, s.recorder, lines)) return fmt::format("unknown recorder '{}'", s.recorder);
        // Only the number of lines is remembered, not their text. It serves run() as the index of
        // the first newer line.
        out = lines.size();
        return {};
    }
    std::string run(StepRunner& r, const Step& s) const override {
        std::vector<std::string> lines;
        if (!read_recorder(r.e, s.recorder, lines)) return fmt::format("unknown recorder '{}'", s.recorder);
        std::size_t from = 0;
        std::string after, dropped;
        if (s.since_step) {
            const auto it = r.remembered.find(&s);
            if (it == r.remembered.end() || !it->second.why_not.empty())
                return fmt::format("nothing was remembered at step {}", *s.since_step);
            // A count works directly as an index: if 12 lines existed at the end of step K,
            // indices 0 to 11 are old and 12 is the first new one.
            from = it->second.value.get<std::size_t>();
            after = fmt::format(" after step {}", *s.since_step);
            // Full since then: older lines were dropped, so the mark has moved.
            if (lines.size() >= 4096) dropped = fmt::format(" (the recorder keeps only its most recent {} lines)", lines.size());
            // The recorder may now hold fewer lines than were remembered. Capping the start keeps
            // `lines.size() - from` in the message below from wrapping to a huge number.
            from = std::min(from, lines.size());
        }
        std::int64_t n = 0;
        const std::string* first = nullptr;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(s.target) != std::string::npos) {
                if (!first) first = &lines[i];
                ++n;
            }
        // The negative form is decided before the counts are looked at; parse() made sure that no
        // count came with it.
        if (s.negate)
            return first ? fmt::format("recorder '{}' has a line{} containing '{}': {}", s.recorder, after, s.target, *first)
                         : std::string();
        // A negative count means that one matching line is enough. The message gives the number of
        // lines searched, which tells an empty range from one without the text.
        if (s.count < 0)
            return n > 0 ? std::string()
                         : fmt::format("no line of recorder '{}'{} contains '{}' ({} lines){}", s.recorder, after,
                                       s.target, lines.size() - from, dropped);
        // An exact match is needed, so a count of 0 passes only when no line in the searched range
        // contains the text.
        if (n == s.count) return {};
        return fmt::format("{} lines of recorder '{}'{} contain '{}', expected {}{}", n, s.recorder, after, s.target,
                           s.count, dropped);
    }
};
const StepRegistration<ExpectRecorderStep> expect_recorder_step;

// ---- time, sound, the device --------------------------------------------------------
struct ExpectTimeScaleStep final : StepType {
    ExpectTimeScaleStep() : StepType("expect_time_scale", Role::expectation, {{R"md(`{"expect_time_scale": 0}`)md",
                    R"md(the game-time scale is this (within `tolerance`, default 0.0001))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.amount = read_number(r.value, r.main_path, 0.0, 100.0, "a time scale from 0 to 100");
        r.tolerance(s, 1e-4);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        const float now = r.e.time().time_scale();
        // The engine's scale is a float and the expected one a double, so even a scale set to 0.1
        // differs from the parsed 0.1 by about 1.5e-9. An exact comparison would fail there; the
        // tolerance absorbs it.
        if (std::fabs(now - s.amount) <= s.tolerance) return {};
        return fmt::format("the time scale is {:g}, expected {:g}", now, s.amount);
    }
};
const StepRegistration<ExpectTimeScaleStep> expect_time_scale_step;

struct ExpectListenerPausedStep final : StepType {
    ExpectListenerPausedStep() : StepType("expect_listener_paused", Role::expectation, {{R"md(`{"expect_listener_paused": true}`)md",
                    R"md(the audio listener is paused (or not))md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.flag = read_bool(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        const AudioSystem* audio = r.e.system<AudioSystem>();
        // An engine can run without an audio system. That counts as a failure even when "not
        // paused" was expected, since there is no listener to judge.
        if (!audio) return "this engine has no audio system";
        if (audio->listener_paused() == s.flag) return {};
        return fmt::format("the listener is {}, expected {}", audio->listener_paused() ? "paused" : "not paused",
                           s.flag ? "paused" : "not paused");
    }
};
const StepRegistration<ExpectListenerPausedStep> expect_listener_paused_step;

struct ExpectActivityIndicatorStep final : StepType {
    ExpectActivityIndicatorStep()
        : StepType("expect_activity_indicator", Role::expectation, {{R"md(`{"expect_activity_indicator": true}`)md",
                    R"md(the device busy indicator is running (or not))md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.flag = read_bool(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        const bool on = r.e.device().activity_indicator_running();
        if (on == s.flag) return {};
        return fmt::format("the activity indicator is {}, expected {}", on ? "running" : "not running",
                           s.flag ? "running" : "not running");
    }
};
const StepRegistration<ExpectActivityIndicatorStep> expect_activity_indicator_step;

// Printing the list as JSON puts each address in quotes, so neighbouring ones stay distinct. An
// empty list reads "none".
std::string opened_list(const std::vector<std::string>& urls) { return urls.empty() ? "none" : json(urls).dump(); }

struct ExpectOpenedUrlStep final : StepType {
    ExpectOpenedUrlStep() : StepType("expect_opened_url", Role::expectation, {{R"md(`{"expect_opened_url": "text"}`)md",
                    R"md(some address the game opened contains the text)md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.target = read_string(r.value, r.main_path, "a text to look for"); }
    std::string run(StepRunner& r, const Step& s) const override {
        const auto& urls = r.e.device().opened_urls();
        // Any address in the device's list will do, whatever its position, and a part of it is
        // enough. With nothing opened the loop finds nothing and the step fails.
        for (const auto& u : urls)
            if (u.find(s.target) != std::string::npos) return {};
        return fmt::format("no opened address contains '{}' (opened: {})", s.target, opened_list(urls));
    }
};
const StepRegistration<ExpectOpenedUrlStep> expect_opened_url_step;

struct ExpectOpenedUrlsStep final : StepType {
    ExpectOpenedUrlsStep() : StepType("expect_opened_urls", Role::expectation, {{R"md(`{"expect_opened_urls": ["https://..."]}`)md",
                    R"md(the game opened exactly these addresses, in order (`[]`: none))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        // Unlike the list of expect_active_count, this one may be empty: it then requires that
        // nothing was opened.
        if (!r.value.is_array()) r.fail(r.main_path, fmt::format("expects a list of addresses, got {}", r.value.dump()));
        for (std::size_t i = 0; i < r.value.size(); ++i)
            s.names.push_back(read_string(r.value[i], json_child(r.main_path, i), "an address"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        const auto& urls = r.e.device().opened_urls();
        // Vector equality covers number, order and full text at once. An address opened twice has
        // to be listed twice.
        return urls == s.names ? std::string()
                               : fmt::format("opened addresses are {}, expected {}", opened_list(urls), json(s.names).dump());
    }
};
const StepRegistration<ExpectOpenedUrlsStep> expect_opened_urls_step;

struct ExpectQuitStep final : StepType {
    ExpectQuitStep() : StepType("expect_quit", Role::expectation, {{R"md(`{"expect_quit": true}`)md",
                    R"md(the game asked to quit (or not). After a quit, steps that run frames fail)md"}}) {}
    void parse(StepReader& r, Step& s) const override { s.flag = read_bool(r.value, r.main_path); }
    std::string run(StepRunner& r, const Step& s) const override {
        const bool quit = r.e.device().quit_requested();
        if (quit == s.flag) return {};
        // The two flags differ here, so the device's state alone decides which message applies.
        return quit ? "the game asked to quit, expected it to keep running" : "the game has not asked to quit";
    }
};
const StepRegistration<ExpectQuitStep> expect_quit_step;

// ---- waiting ----------------------------------------------------------------------
struct UntilStep final : StepType {
    UntilStep() : StepType("until", Role::expectation, {{R"md(`{"until": {expectation}, "max_seconds": S}`)md",
                    R"md(the expectation holds within S game seconds)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        if (!r.value.is_object()) r.fail(r.main_path, fmt::format("expects an expectation step, got {}", r.value.dump()));
        Step inner = r.nested(r.value, r.main_path);
        // "until" is registered as an expectation itself, so the first test alone would let one be
        // nested in another; comparing the type with `this` rules that out.
        if (!inner.type->expectation() || inner.type == this)
            r.fail(r.main_path, fmt::format("waits for an expectation (an \"expect_...\" step), not \"{}\"",
                                            inner.type->name()));
        s.inner.push_back(std::move(inner));
        // The lower limit excludes zero and negative waits, which leaves run() at least one frame
        // to wait for.
        s.amount = read_number(r.m.need("max_seconds", "the game seconds to wait at most"), r.m.at("max_seconds"), 1e-9,
                               1e6, "a positive number of seconds");
    }
    // Runs frames until the inner expectation holds, for at most `amount`
    // game seconds (checked before the first frame, too).
    std::string run(StepRunner& r, const Step& s) const override {
        const Step& inner = s.inner.front();
        // Held by reference, so each call below sees the time after the latest frame.
        const Time& t = r.e.time();
        const double start = t.game_time();
        // Game time is a sum of rounded frame times and may end up just short of the limit. With
        // frames of 0.02 s the slack is 0.0002 s, so five frames that add up to 0.0999999 count as
        // 0.1 and no sixth one is run.
        const double slack = r.sc.frame_time * 0.01;
        // A ceiling on frames for game time that moves, but very slowly, which the stall test
        // below would not catch. Waiting 0.5 s with frames of 0.25 s takes 2 frames at normal
        // speed, so the cap is 2 * 1000 + 1000 = 3000.
        const std::int64_t cap = static_cast<std::int64_t>(std::ceil(s.amount / r.sc.frame_time)) * 1000 + 1000;
        std::int64_t stalled = 0;
        for (std::int64_t n = 0;; ++n) {
            // The check comes before the limits, so an expectation that becomes true on the very
            // last frame still passes. `why` is kept for the messages, so a timeout also says what
            // was wrong at the end.
            const std::string why = r.run(inner);
            if (why.empty()) return {};
            if (t.game_time() - start + slack >= s.amount || n >= cap)
                return fmt::format("still not so after {:.3f} s ({} frames): {}", t.game_time() - start, n, why);
            // With game time standing still, the limit in game seconds would never be reached.
            // This ends the wait early and names the likely cause: the time scale, or a suspended
            // clock.
            if (stalled >= r.limits.stall_frames)
                return fmt::format("game time stopped at {:.3f} of {:g} s: time scale is {:g}{}; still not so: {}",
                                   t.game_time() - start, s.amount, t.time_scale(),
                                   t.suspended() ? ", and an advert covers the game" : "", why);
            const double before = t.game_time();
            // A frame that cannot be run ends the wait with its own reason. Going on would only
            // repeat the same check on an unchanged game.
            if (std::string f = r.frame(); !f.empty()) return f;
            // Only frames in a row without progress count; any advance of game time starts the
            // count again, so short pauses do not add up.
            stalled = t.game_time() > before ? 0 : stalled + 1;
        }
    }
};
const StepRegistration<UntilStep> until_step;

} // namespace
} // namespace engine
