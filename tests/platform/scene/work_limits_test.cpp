// Scene values that size the engine's work: each one beyond its limit is
// refused or clamped with one log line, and the scene plays on.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/particles/particle_system.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// The box is 1 m thick and centred at y -0.5, so its top face lies at y = 0. The string is a bare
// object without enclosing brackets, so a case can append ", {...}" to it and still form a valid
// list.
constexpr const char* floor_object =
    R"({"name": "Floor", "position": [0, -0.5, 0],
        "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]})";

TEST(WorkLimits, ValuesBeyondTheLimitsSayItOnceAndTheScenePlaysOn) {
    struct Case {
        const char* name;
        std::string objects;
        const char* line; // the one log line, in part
        bool mesh;        // a navigation mesh is still built
    };
    // The two agent cases bring the floor along, since an agent needs a mesh to stand on. The
    // refused boxes are the sole walkable geometry in their scenes, which is why no mesh is
    // expected there. In the particle case 2147483647 is the largest 32-bit signed int, so adding
    // to it in that type would overflow.
    const Case cases[] = {
        {"walkable box far away",
         R"({"name": "Far", "position": [5000000, 0, 0],
             "components": [{"type": "BoxCollider", "size": [10, 1, 10], "walkable": true}]})",
         "beyond the limit of 100000 m", false},
        {"walkable box of a square kilometre",
         R"({"name": "Plain", "components": [{"type": "BoxCollider", "size": [1000, 1, 1000], "walkable": true}]})",
         "beyond the limit of 4194304 cells", false},
        {"agent of radius 10 km",
         std::string(floor_object) + R"(, {"name": "Bunny", "components": [{"type": "NavMeshAgent", "radius": 10000}]})",
         "NavMeshAgent on 'Bunny': radius 10000 (limit 4; 4 used)", true},
        {"agent at 1e9 m/s",
         std::string(floor_object) + R"(, {"name": "Bunny", "components": [{"type": "NavMeshAgent", "speed": 1e9}]})",
         "NavMeshAgent on 'Bunny': speed 1000000000 (limit 50; 50 used)", true},
        {"burst of two billion particles",
         R"({"name": "Sparks", "components": [{"type": "ParticleSystem", "maxParticles": 2147483647,
             "burstCount": 2147483647, "emissionRate": 1e9}]})",
         "ParticleSystem on 'Sparks': maxParticles 2147483647 is beyond the limit of 10000", false},
        {"crate the size of a planet",
         R"({"name": "Crate", "components": [{"type": "BoxCollider", "size": [1e7, 1, 1]}, {"type": "Rigidbody"}]})",
         "BoxCollider on 'Crate': larger than the limit of 5000 m", false},
    };
    // A fresh engine per case keeps the log to that case's own lines; a shared one would let
    // earlier messages into the count.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        const std::string scene = std::string(R"({"name": "Limits", "objects": [)") + c.objects + "]}";
        // Loading has to succeed despite the bad value. A failure here leaves the whole test, so
        // the cases after it do not run.
        ASSERT_TRUE(e.scenes().load_text_now(scene, "limits"));
        // Five frames give code that runs per frame the chance to repeat its message, which the
        // count of exactly one would catch.
        e.run_frames(5, 0.02f);
        const auto& lines = e.log().lines();
        const auto said = std::count_if(lines.begin(), lines.end(),
                                        [&](const std::string& l) { return l.find(c.line) != std::string::npos; });
        EXPECT_EQ(said, 1) << "log:\n" << fmt::format("{}", fmt::join(lines, "\n"));
        EXPECT_EQ(e.system<NavigationWorld>()->has_mesh(), c.mesh);
        // Null in the scenes without particles, which skip the check. The burst asks for far more
        // than the limit, so the count must sit exactly on it.
        if (auto* p = e.find_object_of_type<ParticleSystem>()) {
            EXPECT_EQ(p->particle_count(), ParticleSystem::particle_limit);
        }
        if (auto* a = e.find_object_of_type<NavMeshAgent>()) {
            EXPECT_TRUE(a->is_on_nav_mesh());
        }
    }
}

} // namespace
} // namespace engine
