// Steps that act on the scene: clicks, operation calls, field writes and
// reads, active flags, scene loads, printing, screenshots, the screen size.
#include "platform/scenario/step_type.h"

#include <ostream>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/core/registry.h"
#include "platform/render/render_system.h"
#include "platform/scene/field_json.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

using nlohmann::json;
using Role = StepType::Role;

// Lets json_to_field resolve references against the running engine. It holds the engine by
// reference, so it must not outlive it; set_field makes one for the length of a single write.
class LiveRefs final : public RefResolver {
public:
    explicit LiveRefs(Engine& e) : e_(e) {}
    // A null result becomes the "no object at path" text in json_to_field.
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

struct ClickStep final : StepType {
    ClickStep() : StepType("click", Role::action, {{R"md(`{"click": "Canvas/Play"}`)md",
                    R"md(click the object's Button, as the pointer would (bindings, then listeners). Fails when there is no such object, it has no Button, or the button did not react: its object inactive, the Button disabled or not interactable)md"}}) {}
    void parse(StepReader& r, Step& s) const override { r.object_path(s); }
    std::string run(StepRunner& r, const Step& s) const override {
        // Without an index click_button takes the path and does the whole job. With one, the step
        // has to find the object itself and hand it to click_object.
        if (!s.index) return click_button(r.e, s.target);
        r.e.run_start_ups(); // as a frame does before routing the pointer
        GameObject* o = nullptr;
        // Looked up after the start-ups, so the object found is the one that stands once they have
        // run.
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        return click_object(r.e, *o, s.target);
    }
};
const StepRegistration<ClickStep> click_step;

// parse ties the step to a registered component type and operation; run finds the live component
// and calls it. Without `returns` the step fails only when the component is not found; with it,
// the returned value decides too.
struct CallStep final : StepType {
    CallStep() : StepType("call", Role::action, {{R"md(`{"call": "Manager", "component": "GameManager", "operation": "AddCoins", "argument": 5}`)md",
                    R"md(call a public operation (from the registry). An operation of one parameter takes it as `argument`: a number, or `[x, y, z]` for a vector (`{"call": "Fx", "component": "ImpactEffects", "operation": "ShowAt", "argument": [0, 1, 4]}`). A boolean parameter takes `true` or `false`. One of several parameters takes `"arguments"`, one value per parameter in order (`"arguments": [[0, 1, 4], [0, 0, -1]]` for a point and a direction), as scene bindings write them. An operation of none takes neither; without `returns`, what it returns is dropped. An error inside it is logged as the engine logs any hook error, and the run goes on (use `expect_no_log` to forbid that))md"},
                    {R"md(`{"call": "Manager", "component": "GameManager", "operation": "CoinsFor", "argument": 3, "returns": 47}`)md",
                     R"md(with `returns`, the operation must return a number (or `true`/`false`) and the step fails unless it returned this value (numbers within 0.0001). An operation that returns nothing cannot take `returns`)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        r.component(s);
        // The operation belongs to the component type, so the component is read first; the
        // `returns` check below uses both.
        r.operation(s);
        if (const json* v = r.m.take("returns")) {
            const std::string name = fmt::format("{}.{}", s.component->name, s.operation->name);
            // invoke_value is the call that gives a result back, so an operation without one has
            // nothing to compare with `returns`.
            if (!s.operation->invoke_value) r.fail(r.m.at("returns"), fmt::format("{} returns nothing", name));
            // The JSON type must fit exactly: an operation returning a flag refuses 1, and one
            // returning a number refuses true.
            if (s.operation->returns_flag ? !v->is_boolean() : !v->is_number())
                r.fail(r.m.at("returns"), fmt::format("{} returns {}, got {}", name,
                                                      s.operation->returns_flag ? "true or false" : "a number", v->dump()));
            // run takes an unset s.returns to mean that the result is dropped.
            s.returns = *v;
        }
    }
    std::string run(StepRunner& r, const Step& s) const override {
        r.e.run_start_ups(); // nothing is called before its start-up
        Component* c = nullptr;
        if (std::string f = r.find_component(s, c); !f.empty()) return f;
        // As a button binding would call it: an error inside is logged.
        if (!s.returns) {
            // The step passes even if the operation fails inside guarded(): the error goes to the
            // log, not into the step's result.
            r.e.guarded(*c, [&] { s.operation->invoke_args(*c, s.arguments); });
            return {};
        }
        // Starts empty and is filled only if the call completes, so an error caught by guarded()
        // is told apart from a returned 0.
        std::optional<double> got;
        r.e.guarded(*c, [&] { got = s.operation->invoke_value(*c, s.arguments); });
        const std::string name = fmt::format("{}.{} on '{}'", s.component->name, s.operation->name, s.target);
        if (!got) return fmt::format("{} returned nothing: it failed (see the log)", name);
        // A flag travels as a double, so 1.0 becomes true here. parse made sure of the type of
        // `returns`, so json_matches gets two booleans or two numbers.
        const json actual = s.operation->returns_flag ? json(*got != 0.0) : json(*got);
        // With the tolerance of 1e-4, 47.00005 passes for 47 and 47.001 does not.
        if (json_matches(actual, *s.returns, 1e-4)) return {};
        return fmt::format("{} returned {}, expected {}", name,
                           s.operation->returns_flag ? actual.dump() : fmt::format("{:g}", *got), s.returns->dump());
    }
};
const StepRegistration<CallStep> call_step;

// The value is looked at twice: parse checks it against the field, and run converts it with
// LiveRefs, because paths and names have to be resolved in the scene that is live when the step
// runs.
struct SetFieldStep final : StepType {
    SetFieldStep() : StepType("set_field", Role::action, {{R"md(`{"set_field": "Manager", "component": "GameManager", "field": "score", "value": 5}`)md",
                    R"md(write a field, with the scene file rules: objects by path in the live scene, templates and assets by name, rotations as Euler degrees)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        r.component(s);
        r.field(s);
        s.value = r.m.need("value", "the new value");
        r.check_field_value(s, s.value, r.m.at("value"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        r.e.run_start_ups(); // a start-up would overwrite the value otherwise
        Component* c = nullptr;
        if (std::string f = r.find_component(s, c); !f.empty()) return f;
        LiveRefs refs(r.e);
        // The path given here puts "/value" after the step's own place, so an error points at the
        // value in the scenario.
        std::string e = json_to_field(s.value, *s.field, s.field->address(*c), refs, s.json_path + "/value");
        // Called even when the write failed, since a list or record may have been changed in part
        // before the error. The error text is returned afterwards.
        s.field->wrote(*c);
        return e;
    }
};
const StepRegistration<SetFieldStep> set_field_step;

struct ReadFieldStep final : StepType {
    ReadFieldStep() : StepType("read_field", Role::action, {{R"md(`{"read_field": "Manager", "component": "GameManager", "field": "score"}`)md",
                    R"md(print `scenario: GameManager.score on 'Manager' = 5`)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        r.component(s);
        r.field(s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // No start-ups are run here, unlike in set_field and call: the line shows the field as it
        // stands.
        Component* c = nullptr;
        if (std::string f = r.find_component(s, c); !f.empty()) return f;
        // The value is printed as JSON, so a string appears in quotes and an empty reference as
        // null. The flush puts the line out at once.
        r.out << fmt::format("scenario: {}.{} on '{}' = {}\n", s.component->name, s.field->name, s.target,
                             field_to_json(*s.field, s.field->address(*c)).dump())
              << std::flush;
        return {};
    }
};
const StepRegistration<ReadFieldStep> read_field_step;

struct SetActiveStep final : StepType {
    SetActiveStep() : StepType("set_active", Role::action, {{R"md(`{"set_active": "Canvas/Panel", "value": false}`)md",
                    R"md(set the object's own active flag, as game code would (its children follow in the hierarchy))md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        s.flag = read_bool(r.m.need("value", "true or false"), r.m.at("value"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        GameObject* o = nullptr;
        if (std::string f = r.find_object(s, o); !f.empty()) return f;
        o->set_active(s.flag);
        return {};
    }
};
const StepRegistration<SetActiveStep> set_active_step;

struct LoadSceneStep final : StepType {
    LoadSceneStep() : StepType("load_scene", Role::action, {{R"md(`{"load_scene": "LoadingScene"}`)md",
                    R"md(request a scene load, as game code would; it takes effect at the end of the next frame. A name from the index or a `.json` file (relative to the scenario's folder))md"}}) {}
    void parse(StepReader& r, Step& s) const override { r.scene_ref(r.value, r.main_path, s.target, s.flag); }
    std::string run(StepRunner& r, const Step& s) const override {
        // Checked when the step runs and before the request, so an unknown scene fails this step
        // instead of the later load.
        if (std::string missing = r.unknown_scene(s.target, s.flag); !missing.empty()) return missing;
        // Only a request: steps that run before the load takes effect still act on the old scene.
        r.e.scenes().load_scene(s.target);
        return {};
    }
};
const StepRegistration<LoadSceneStep> load_scene_step;

struct PrintStep final : StepType {
    PrintStep() : StepType("print", Role::action, {{R"md(`{"print": "text"}`)md",
                    R"md(print `scenario: text`)md"}}) {}
    // The text is kept in s.target, though it names no object here.
    void parse(StepReader& r, Step& s) const override { s.target = read_string(r.value, r.main_path, "a text", true); }
    std::string run(StepRunner& r, const Step& s) const override {
        r.out << "scenario: " << s.target << std::endl;
        return {};
    }
};
const StepRegistration<PrintStep> print_step;

struct ScreenshotStep final : StepType {
    ScreenshotStep() : StepType("screenshot", Role::action, {{R"md(`{"screenshot": "shot.png"}`)md",
                    R"md(in a window run, write what the window shows to that PNG file; a headless run skips it with a line and goes on)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        s.target = read_string(r.value, r.main_path, "a .png file name");
        // The comparison is case-sensitive and looks at the last extension: shot.PNG and
        // shot.png.txt are refused, and so is a bare .png, which has no extension by
        // std::filesystem rules.
        if (std::filesystem::path(s.target).extension() != ".png")
            r.fail(r.main_path, fmt::format("expects a .png file name, got '{}'", s.target));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // Headless runs have nothing to photograph; the scenario goes on.
        RenderSystem* rs = r.e.system<RenderSystem>();
        // Either sign means headless: no render system, or one without a backend. The step then
        // passes, so one scenario can run both ways.
        if (!rs || !rs->backend()) {
            r.out << "scenario: screenshot " << s.target << " skipped (headless run)" << std::endl;
            return {};
        }
        std::string error;
        if (!rs->save_screenshot(s.target, error)) return error;
        r.out << "scenario: screenshot written to " << s.target << std::endl;
        return {};
    }
};
const StepRegistration<ScreenshotStep> screenshot_step;

// The mirror of screenshot: this one takes effect headless and is skipped when a backend is there.
struct ScreenStep final : StepType {
    ScreenStep() : StepType("screen", Role::action, {{R"md(`{"screen": [2400, 1080]}`)md",
                    R"md(lay the UI out for a screen of that size from the next frame, as a window of that size would: root canvases scale to it and elements that keep on screen are drawn and hit inside it (each side 1 to 16384). Skipped with a line in a window run, where the window's size stands)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        const auto f = read_floats(r.value, r.main_path, 2, "a screen size [width, height] in pixels, each 1 to 16384");
        // The limits are inclusive: [1, 16384] passes, [0, 1080] does not.
        if (f[0] < 1.f || f[1] < 1.f || f[0] > 16384.f || f[1] > 16384.f)
            r.fail(r.main_path, fmt::format("expects a screen size [width, height] in pixels, each 1 to 16384, got {}",
                                            r.value.dump()));
        s.point = vec2(f[0], f[1]);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        // A window's own size stands; headless, the UI is laid out for this one from the next frame.
        RenderSystem* rs = r.e.system<RenderSystem>();
        if (rs && rs->backend()) {
            r.out << "scenario: screen skipped (the window's size stands)" << std::endl;
            return {};
        }
        // Without a UI system there is nothing to lay out and the step still passes. s.point was
        // filled by parse.
        if (UiSystem* ui = r.e.system<UiSystem>()) ui->set_screen_size(*s.point);
        return {};
    }
};
const StepRegistration<ScreenStep> screen_step;

} // namespace
} // namespace engine
