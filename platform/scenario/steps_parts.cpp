// Expectations on what an object's parts are doing: a renderer's texture, a
// particle system, an animator parameter, a navigation agent's destination,
// an audio source's play position.
#include "platform/scenario/step_type.h"

#include <cmath>

#include <fmt/format.h>

#include "platform/animation/animator.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/particles/particle_system.h"
#include "platform/render/mesh_renderer.h"

namespace engine {
namespace {

using nlohmann::json;
using Role = StepType::Role;

// The component C on the object the step names, or why there is none.
template <class C>
std::string part(StepRunner& r, const Step& s, const char* type, C*& out) {
    GameObject* o = nullptr;
    // find_object's own text is passed on unchanged, so a missing object and a missing component
    // read as different failures.
    if (std::string f = r.find_object(s, o); !f.empty()) return f;
    out = o->get_component<C>();
    // `type` only words the message; C alone decides what is looked up, so the two must name the
    // same component. On failure `out` may be null, so a caller returns on any non-empty text
    // before using it.
    return out ? std::string() : fmt::format("'{}' has no {}", s.target, type);
}

// A number read live, compared as "equals" (within "tolerance") or as a
// range ("at_least" / "at_most").
struct NumberCheck {
    static void parse(StepReader& r, Step& s) {
        const json* eq = r.m.take("equals");
        const json* lo = r.m.take("at_least");
        const json* hi = r.m.take("at_most");
        // `equals` with a bound is refused even when the two agree, such as equals 1 with at_least
        // 0, because check() follows one mode only.
        if (eq && (lo || hi)) r.fail(r.path(), "compares one way only: \"equals\", or \"at_least\" and/or \"at_most\"");
        if (!eq && !lo && !hi) r.fail(r.path(), "needs \"equals\", or \"at_least\" and/or \"at_most\"");
        if (eq) s.amount = read_number(*eq, r.m.at("equals"), -1e18, 1e18, "a number");
        if (lo) s.at_least = read_number(*lo, r.m.at("at_least"), -1e18, 1e18, "a number");
        if (hi) s.at_most = read_number(*hi, r.m.at("at_most"), -1e18, 1e18, "a number");
        s.compare = eq ? Step::Compare::equals : Step::Compare::range;
        // 1e-4 applies when the step gives no tolerance. Only the `equals` branch of check() uses
        // it; range bounds are exact.
        r.tolerance(s, 1e-4);
    }
    // Empty means the check passed. With equals 1.5 and tolerance 0.01, 1.505 is off by 0.005 and
    // passes, while 1.52 is off by 0.02 and fails. NaN fails in both modes, because a pass needs a
    // comparison that holds.
    static std::string check(const Step& s, double v, const std::string& what) {
        if (s.compare == Step::Compare::equals)
            return std::fabs(v - s.amount) <= s.tolerance ? std::string()
                                                         : fmt::format("{} is {:g}, expected {:g}", what, v, s.amount);
        // Both bounds are inclusive and an absent one never fails: for 0.5 to 1, both 0.5 and 1
        // pass and 1.01 fails.
        if ((!s.at_least || v >= *s.at_least) && (!s.at_most || v <= *s.at_most)) return {};
        if (s.at_least && s.at_most) return fmt::format("{} is {:g}, expected {:g} to {:g}", what, v, *s.at_least, *s.at_most);
        return s.at_least ? fmt::format("{} is {:g}, expected at least {:g}", what, v, *s.at_least)
                          : fmt::format("{} is {:g}, expected at most {:g}", what, v, *s.at_most);
    }
};

// Compares the texture by name, not by its pixels. parse leaves the wanted name in s.names and the
// material index in s.count, where run picks them up.
struct ExpectTextureStep final : StepType {
    ExpectTextureStep()
        : StepType("expect_texture", Role::expectation,
                   {{R"md(`{"expect_texture": "Crate", "equals": "bark", "material": 0}`)md",
                     R"md(the main texture of the object's MeshRenderer material (`material`: its index, default 0) has this name)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        s.names.push_back(read_string(r.m.need("equals", "the texture's name"), r.m.at("equals"), "a texture name"));
        if (const json* m = r.m.take("material")) s.count = read_int(*m, r.m.at("material"), 0, 1000, "a material index from 0");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        MeshRenderer* mr = nullptr;
        if (std::string f = part(r, s, "MeshRenderer", mr); !f.empty()) return f;
        const auto materials = mr->shared_materials();
        const auto i = static_cast<std::size_t>(s.count);
        // An index past the end and an empty slot give the same failure, and both must be ruled
        // out before the material is dereferenced. With 2 materials the valid indexes are 0 and 1.
        if (i >= materials.size() || !materials[i])
            return fmt::format("'{}' has no material {} ({} materials)", s.target, i, materials.size());
        const std::string& name = materials[i]->mainTexture.name;
        if (name == s.names.front()) return {};
        return fmt::format("material {} of '{}' has the texture '{}', expected '{}'", i, s.target, name, s.names.front());
    }
};
// Nothing here uses this object by name: it exists for its constructor, which runs during static
// initialisation. Every step struct in this file is followed by one.
const StepRegistration<ExpectTextureStep> expect_texture_step;

// An object without a ParticleSystem fails even with `equals` false, since part() reports it
// before the playing state is looked at.
struct ExpectParticlesStep final : StepType {
    ExpectParticlesStep()
        : StepType("expect_particles_playing", Role::expectation,
                   {{R"md(`{"expect_particles_playing": "Fx", "equals": true}`)md",
                     R"md(the object's ParticleSystem is playing (emitting), or not)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        s.flag = read_bool(r.m.need("equals", "true or false"), r.m.at("equals"));
    }
    std::string run(StepRunner& r, const Step& s) const override {
        ParticleSystem* ps = nullptr;
        if (std::string f = part(r, s, "ParticleSystem", ps); !f.empty()) return f;
        if (ps->is_playing() == s.flag) return {};
        return fmt::format("the particle system on '{}' is {}, expected {}", s.target,
                           ps->is_playing() ? "playing" : "not playing", s.flag ? "playing" : "not playing");
    }
};
const StepRegistration<ExpectParticlesStep> expect_particles_step;

// Works in one of two modes. A true or false `equals` is kept in s.value; anything else goes
// through NumberCheck and leaves s.value not a boolean, which is how run tells the two apart.
struct ExpectAnimatorStep final : StepType {
    ExpectAnimatorStep()
        : StepType("expect_animator", Role::expectation,
                   {{R"md(`{"expect_animator": "Zombie", "parameter": "Speed", "equals": 1.5, "tolerance": 0.01}`)md",
                     R"md(a parameter of the object's Animator has this value: a number for int and float parameters (`equals` within `tolerance`, or `at_least` / `at_most`), `true` or `false` for bool and trigger ones. A parameter the animator does not declare fails)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        s.names.push_back(read_string(r.m.need("parameter", "a parameter name"), r.m.at("parameter"), "a parameter name"));
        if (r.m.has("equals") && r.m.take("equals")->is_boolean()) {
            s.value = *r.m.take("equals");
            // This branch returns before NumberCheck::parse could look at these keys, so they are
            // refused here.
            if (r.m.take("at_least") || r.m.take("at_most") || r.m.take("tolerance"))
                r.fail(r.path(), "a true or false \"equals\" takes no range and no tolerance");
            return;
        }
        NumberCheck::parse(r, s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        Animator* a = nullptr;
        if (std::string f = part(r, s, "Animator", a); !f.empty()) return f;
        const std::string& name = s.names.front();
        AnimatorParameterType type{};
        double v = 0.0;
        if (!a->parameter_value(name, type, v)) return fmt::format("the Animator on '{}' has no parameter '{}'", s.target, name);
        const std::string what = fmt::format("parameter '{}' of the Animator on '{}'", name, s.target);
        const bool flag = type == AnimatorParameterType::boolean || type == AnimatorParameterType::trigger;
        // The parameter's type is known only from the live animator, so a mismatch shows up here
        // and not in parse: `equals` true on a float parameter fails and asks for a number.
        if (flag != s.value.is_boolean())
            return fmt::format("{} is a {} parameter: expect {}", what, animator_parameter_type_name(type),
                               flag ? "true or false" : "a number");
        if (flag) {
            // A flag arrives as a number: 0 is false, the rest true.
            const bool on = v != 0.0;
            return on == s.value.get<bool>() ? std::string() : fmt::format("{} is {}, expected {}", what, on, s.value.dump());
        }
        return NumberCheck::check(s, v, what);
    }
};
const StepRegistration<ExpectAnimatorStep> expect_animator_step;

// s.flag says whether a destination is expected at all; s.position means something only when it is
// true.
struct ExpectDestinationStep final : StepType {
    ExpectDestinationStep()
        : StepType("expect_destination", Role::expectation,
                   {{R"md(`{"expect_destination": "Enemy 1", "equals": [0, 0, 3], "tolerance": 0.1}`)md",
                     R"md(the object's NavMeshAgent is heading for this point on the mesh (within `tolerance`, a distance, default 0.01); `"equals": null`: it has no destination)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        // The key must be present even for no destination: null is a value to check for, while a
        // missing key is an incomplete step.
        const json& eq = r.m.need("equals", "the destination [x, y, z], or null for none");
        s.flag = !eq.is_null();
        if (s.flag) {
            const auto p = read_floats(eq, r.m.at("equals"), 3, "a point [x, y, z] or null");
            s.position = vec3(p[0], p[1], p[2]);
        }
        r.tolerance(s, 0.01, 1e9, "a distance >= 0");
    }
    std::string run(StepRunner& r, const Step& s) const override {
        NavMeshAgent* agent = nullptr;
        if (std::string f = part(r, s, "NavMeshAgent", agent); !f.empty()) return f;
        const bool has = agent->has_destination();
        if (!s.flag) return has ? fmt::format("'{}' is heading for {}, expected no destination", s.target, show(agent->destination())) : "";
        // Tested before destination() is read for the comparison, so an agent without a
        // destination fails whatever point it would give.
        if (!has) return fmt::format("'{}' has no destination, expected {}", s.target, show(s.position));
        const vec3 d = agent->destination();
        // Straight-line distance, not a per-axis test. With [0, 0, 3] and tolerance 0.1, (0, 0.06,
        // 3.06) is about 0.085 away and passes; (0, 0.08, 3.08) is about 0.113 away and fails,
        // though each axis is within 0.1.
        if (glm::length(d - s.position) <= s.tolerance) return {};
        return fmt::format("'{}' is heading for {}, expected {} within {:g}", s.target, show(d), show(s.position), s.tolerance);
    }
};
const StepRegistration<ExpectDestinationStep> expect_destination_step;

struct ExpectAudioTimeStep final : StepType {
    ExpectAudioTimeStep()
        : StepType("expect_audio_time", Role::expectation,
                   {{R"md(`{"expect_audio_time": "Music", "at_least": 0.5, "at_most": 1}`)md",
                     R"md(the play position, in seconds into its own clip, of the object's AudioSource (0 when it is not playing): `equals` within `tolerance`, or `at_least` / `at_most`)md"}}) {}
    void parse(StepReader& r, Step& s) const override {
        r.object_path(s);
        NumberCheck::parse(r, s);
    }
    std::string run(StepRunner& r, const Step& s) const override {
        AudioSource* src = nullptr;
        if (std::string f = part(r, s, "AudioSource", src); !f.empty()) return f;
        // By the step's own text a source that is not playing reads 0, so `at_most` alone passes
        // on it; an `at_least` above 0 is what shows that it plays.
        return NumberCheck::check(s, src->playback_time(), fmt::format("the play position of the AudioSource on '{}'", s.target));
    }
};
const StepRegistration<ExpectAudioTimeStep> expect_audio_time_step;

} // namespace
} // namespace engine
