/*
 * Steps an engine frame by frame and checks how particle systems emit, age, collide and stop. Most
 * tests share a fixture that swaps the physics ray cast for a plane at y = 0 split between two
 * objects, so the hits can be worked out by hand; the last test keeps the default ray cast and
 * real colliders. A system is set up first, then played, then stepped, and after each step its
 * collision events hold that frame's hits. A probe component on the same object records the
 * collision calls, so calls and events can be compared.
 */
#include "platform/particles/particle_system.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/core/registry.h"
#include "platform/particles/particle_system_world.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// Counts particle-collision calls per frame and object; optionally switches
// its own system off from inside the call.
class ParticleProbe : public Component {
public:
    std::vector<std::pair<std::int64_t, std::string>> calls; // (frame, other object)
    std::vector<ParticleCollisionEvent> events;              // reused, as game code does
    std::size_t last_event_count = 0;
    bool disable_system = false;

    // Fetches the events from inside the call, as a game script would, and does so before
    // switching the system off, so the count shows what was readable at that moment.
    // last_event_count holds the latest call's number, not a sum.
    void on_particle_collision(GameObject& other) override {
        calls.emplace_back(time().frame_count(), other.name());
        auto* ps = game_object().get_component<ParticleSystem>();
        last_event_count = static_cast<std::size_t>(ps->get_collision_events(other, events));
        if (disable_system) ps->set_enabled(false);
    }
};

struct ParticleTest : ::testing::Test {
    // Declared first because the world pointer and the floor objects below are initialised from
    // it.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    ParticleSystemWorld* world = e.system<ParticleSystemWorld>();
    GameObject& floor_left = e.create_object("FloorLeft");
    GameObject& floor_right = e.create_object("FloorRight");

    ParticleTest() {
        // The ground plane y = 0, split at x = 0 into two objects.
        world->set_ray_cast([this](vec3 o, vec3 d, float max, unsigned, ParticleRayHit& hit) {
            // Rays going level or upwards, or starting below the plane, miss. This also keeps d.y
            // = 0 out of the division below.
            if (d.y >= 0.f || o.y < 0.f) return false;
            // The multiple of d at which the ray reaches y = 0: from height 1 with d.y = -0.5 it
            // is 2.
            const float t = o.y / -d.y;
            if (t > max) return false;
            hit.point = o + d * t;
            hit.normal = {0.f, 1.f, 0.f};
            // A hit at exactly x = 0 goes to the right half; tests with a spray angle of 0 rely on
            // this.
            hit.object = hit.point.x < 0.f ? &floor_left : &floor_right;
            return true;
        });
    }

    // A one-shot spray pointing straight down (a positive pitch looks down).
    ParticleSystem& blood(int burst, float height = 1.f) {
        GameObject& o = e.create_object("Blood");
        o.set_position({0.f, height, 0.f});
        o.set_euler_angles({90.f, 0.f, 0.f});
        auto* ps = o.add_component<ParticleSystem>();
        // Left off so that a test can still change fields and add a probe before it calls play().
        ps->playOnAwake = false;
        ps->looping = false;
        ps->duration = 0.1f;
        // With no steady emission the burst alone sets the number of particles, so counts are
        // exact.
        ps->emissionRate = 0.f;
        ps->burstCount = burst;
        ps->startSpeed = 10.f;
        ps->startLifetime = 2.f;
        ps->shapeAngle = 30.f;
        ps->collides = true;
        ps->sendCollisionMessages = true;
        // A loss of 1 takes the whole lifetime, so a particle dies at its first hit and gives one
        // event.
        ps->lifetimeLoss = 1.f;
        return *ps;
    }
};

TEST_F(ParticleTest, ABurstOntoTheFloorRaisesEventsAndOneCallPerObjectPerFrame) {
    ParticleSystem& ps = blood(40);
    auto* probe = ps.game_object().add_component<ParticleProbe>();
    ps.play();
    // The burst comes out within play() itself, before any frame is stepped.
    EXPECT_EQ(ps.particle_count(), 40);

    int events_seen = 0;
    // The slowest particles fall at 10 * cos 30 = 8.66 m/s and need about 0.12 s for the 1 m drop;
    // ten frames give 0.2 s.
    for (int frame = 0; frame < 10; ++frame) {
        // Marks where this frame's calls begin, since the probe's list grows over the whole test.
        const std::size_t before = probe->calls.size();
        e.step(0.02f);
        std::map<std::string, int> per_object;
        for (std::size_t i = before; i < probe->calls.size(); ++i) ++per_object[probe->calls[i].second];
        for (const auto& [name, n] : per_object) EXPECT_EQ(n, 1) << name << " in frame " << frame;
        for (GameObject* f : {&floor_left, &floor_right}) {
            std::vector<ParticleCollisionEvent> out;
            const int n = ps.get_collision_events(*f, out);
            // Events and calls must agree: an object has events in a frame exactly when the hook
            // was called for it.
            EXPECT_EQ(n > 0, per_object.count(f->name()) == 1);
            events_seen += n;
            for (const ParticleCollisionEvent& ev : out) {
                EXPECT_EQ(ev.collider_object.get(), f);
                EXPECT_NEAR(ev.intersection.y, 0.f, 1e-4f);
                EXPECT_EQ(ev.intersection.x < 0.f, f == &floor_left);
                EXPECT_NEAR(glm::distance(ev.normal, vec3(0.f, 1.f, 0.f)), 0.f, 1e-6f);
                EXPECT_LT(ev.velocity.y, -8.f); // 10 m/s at most 30 degrees off straight down
            }
        }
    }
    // Every particle landed once and died there (lifetime loss 1).
    EXPECT_EQ(events_seen, 40);
    EXPECT_EQ(ps.particle_count(), 0);
    EXPECT_FALSE(ps.is_playing());
    // Both halves of the floor were hit, each reported to the hook.
    std::map<std::string, int> total;
    for (const auto& c : probe->calls) ++total[c.second];
    EXPECT_GT(total["FloorLeft"], 0);
    EXPECT_GT(total["FloorRight"], 0);

    std::vector<std::string> lines;
    ASSERT_TRUE(read_recorder(e, "particles", lines));
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(lines[0], "play Blood");
    EXPECT_EQ(lines[1], "burst Blood 40");
    // Either half may be met first, so both names pass.
    EXPECT_TRUE(lines[2] == "collision Blood FloorLeft" || lines[2] == "collision Blood FloorRight") << lines[2];
}

TEST_F(ParticleTest, CollisionEventListIsReusedWithoutReallocating) {
    // At 10 m/s a particle covers 0.2 m in one 0.02 s step, more than the 0.1 m to the floor.
    ParticleSystem& ps = blood(30, 0.1f); // everything lands in the first frame
    // Straight down from x = 0, so the right half takes all 30 hits and the left half none.
    ps.shapeAngle = 0.f;
    ps.play();
    e.step(0.02f);
    std::vector<ParticleCollisionEvent> out;
    ASSERT_EQ(ps.get_collision_events(floor_right, out), 30);
    // An unchanged address and capacity show that refilling the list allocates nothing.
    const auto* data = out.data();
    const std::size_t capacity = out.capacity();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ps.get_collision_events(floor_right, out), 30);
        EXPECT_EQ(out.data(), data);
        EXPECT_EQ(out.capacity(), capacity);
    }
    EXPECT_EQ(ps.get_collision_events(floor_left, out), 0);
    // A query without hits empties the list but keeps its storage.
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(out.capacity(), capacity);
    // Next frame: no new hits, the old ones are gone.
    e.step(0.02f);
    EXPECT_EQ(ps.get_collision_events(floor_right, out), 0);
}

TEST_F(ParticleTest, WithoutCollisionMessagesParticlesStillBounceButRaiseNothing) {
    ParticleSystem& ps = blood(10, 0.1f);
    auto* probe = ps.game_object().add_component<ParticleProbe>();
    ps.sendCollisionMessages = false;
    ps.lifetimeLoss = 0.25f;
    ps.bounce = 1.f;
    ps.shapeAngle = 0.f;
    ps.play();
    e.step(0.02f);
    std::vector<ParticleCollisionEvent> out;
    EXPECT_EQ(ps.get_collision_events(floor_right, out), 0);
    EXPECT_TRUE(probe->calls.empty());
    ASSERT_EQ(ps.particle_count(), 10);
    for (const Particle& p : ps.particles()) {
        EXPECT_GT(p.velocity.y, 9.f); // sent back up at full speed
        EXPECT_GE(p.position.y, 0.f);
        // The loss is a share of the starting lifetime: 0.25 * 2 = 0.5, and the step takes 0.02,
        // leaving 1.48. A share of the remaining 1.98 would leave 1.485, outside the tolerance.
        EXPECT_NEAR(p.remaining_lifetime, 2.f - 0.02f - 0.5f, 1e-4f);
    }
}

TEST_F(ParticleTest, StopEndsEmissionAndClearRemovesParticles) {
    GameObject& o = e.create_object("Sparks");
    auto* ps = o.add_component<ParticleSystem>();
    ps->playOnAwake = false;
    ps->emissionRate = 100.f;
    ps->startLifetime = 1.f;
    ps->play();
    EXPECT_TRUE(ps->is_playing());
    e.run_frames(10, 0.02f); // 0.2 s at 100 per second
    // Nothing has died yet: the lifetime is 1 s, and the whole test lasts only 0.6 s.
    EXPECT_EQ(ps->particle_count(), 20);

    ps->stop();
    EXPECT_FALSE(ps->is_playing());
    e.run_frames(10, 0.02f);
    EXPECT_EQ(ps->particle_count(), 20); // no new ones; the living fly on
    ps->clear();
    EXPECT_EQ(ps->particle_count(), 0);
    e.run_frames(10, 0.02f);
    EXPECT_EQ(ps->particle_count(), 0);
}

TEST_F(ParticleTest, ParticlesDieAtTheEndOfTheirLifetime) {
    GameObject& o = e.create_object("Puff");
    auto* ps = o.add_component<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 0.1f;
    ps->emissionRate = 0.f;
    ps->burstCount = 5;
    ps->startLifetime = 0.5f;
    ps->play();
    e.run_frames(24, 0.02f); // 0.48 s
    EXPECT_EQ(ps->particle_count(), 5);
    // The 0.1 s duration is long over, but a system counts as playing while particles are alive.
    EXPECT_TRUE(ps->is_playing());
    e.run_frames(2, 0.02f); // 0.52 s
    EXPECT_EQ(ps->particle_count(), 0);
    EXPECT_FALSE(ps->is_playing());
}

TEST_F(ParticleTest, LoopingBurstsEachCycleAndTimeScaleZeroFreezes) {
    GameObject& o = e.create_object("Fountain");
    o.set_euler_angles({-90.f, 0.f, 0.f}); // +z up
    auto* ps = o.add_component<ParticleSystem>();
    ps->playOnAwake = false;
    ps->duration = 0.1f;
    ps->emissionRate = 0.f;
    ps->burstCount = 2;
    // Far longer than the test's run, so no particle dies and the count changes through bursts
    // alone.
    ps->startLifetime = 10.f;
    ps->maxParticles = 7;
    ps->play();
    e.run_frames(5, 0.02f); // one cycle ends: second burst
    // Two from play() and two when the 0.1 s cycle ends after five frames.
    EXPECT_EQ(ps->particle_count(), 4);
    e.run_frames(10, 0.02f); // two more cycles, capped at 7
    // Two more bursts would make 8, so the last one is cut to a single particle by maxParticles.
    EXPECT_EQ(ps->particle_count(), 7);

    const vec3 before = ps->particles().front().position;
    EXPECT_GT(before.y, 0.f);
    e.time().set_time_scale(0.f);
    e.run_frames(5, 0.02f);
    // Exact equality is meant: with time scale 0 the frames still run but must not move a particle
    // at all.
    EXPECT_EQ(ps->particles().front().position, before);
}

TEST_F(ParticleTest, PlayOnAwakeFromTheSceneAndInactiveSystemsDoNothing) {
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "t", "objects": [
        {"name": "Sparks", "components": [{"type": "ParticleSystem", "burstCount": 3, "emissionRate": 0,
                                           "looping": false, "startColor": [1, 0, 0, 1]}]},
        {"name": "Off", "active": false, "components": [{"type": "ParticleSystem", "burstCount": 3}]}]})",
                                         "test", &error))
        << error;
    auto* sparks = e.find("Sparks")->get_component<ParticleSystem>();
    e.step(0.02f);
    EXPECT_EQ(sparks->particle_count(), 3);
    EXPECT_EQ(sparks->particles().front().tint, color(1.f, 0.f, 0.f, 1.f));

    auto* off = e.find_path("Off")->get_component<ParticleSystem>();
    off->play();
    off->emit(4);
    EXPECT_EQ(off->particle_count(), 0);
    EXPECT_TRUE(e.log().contains("ParticleSystem on 'Off': Play on an inactive particle system does nothing"));

    // Switching a system off removes its particles.
    sparks->game_object().set_active(false);
    // Checked without a step in between: the particles go at once, not in the next frame.
    EXPECT_EQ(sparks->particle_count(), 0);
    EXPECT_FALSE(sparks->is_playing());
}

TEST_F(ParticleTest, AHookThatSwitchesItsSystemOffEndsTheDeliveries) {
    ParticleSystem& ps = blood(40, 0.1f); // both floor halves hit in the first frame
    auto* probe = ps.game_object().add_component<ParticleProbe>();
    probe->disable_system = true;
    ps.play();
    e.run_frames(3, 0.02f);
    // Without the switch-off there would be a second call, for the other half of the floor.
    EXPECT_EQ(probe->calls.size(), 1u);
    EXPECT_GT(probe->last_event_count, 0u);
    // The disabled system has also left the world's list.
    EXPECT_EQ(world->system_count(), 0u);
}

// The default ray cast goes through the physics world: solid colliders
// stop particles, trigger volumes and the small collider they start in do
// not. Some particles come within a centimetre of the floor before the step
// that meets it.
TEST(ParticlePhysicsTest, ParticlesLandOnSolidCollidersAndPassThroughTriggers) {
    // An engine of its own instead of the fixture, whose constructor would replace the ray cast
    // under test.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    // The trigger spans y from 0.75 to 1.25, across the path, and the 6 cm cube encloses the
    // starting point. At 20 degrees the spray spreads at most about 0.73 m over the 2 m drop, well
    // inside the floor's 5 m half width.
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "t", "objects": [
        {"name": "Floor", "tag": "stone", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [10, 1, 10]}]},
        {"name": "Pickup", "position": [0, 1, 0],
         "components": [{"type": "BoxCollider", "isTrigger": true, "size": [4, 0.5, 4]}]},
        {"name": "Bone", "position": [0, 2, 0], "components": [{"type": "BoxCollider", "size": [0.06, 0.06, 0.06]}]},
        {"name": "Blood", "position": [0, 2, 0], "rotation": [90, 0, 0],
         "components": [{"type": "ParticleSystem", "playOnAwake": false, "looping": false, "duration": 0.1,
                         "emissionRate": 0, "burstCount": 25, "startSpeed": 8, "shapeAngle": 20,
                         "gravityModifier": 1, "collides": true, "lifetimeLoss": 1,
                         "sendCollisionMessages": true}]}]})",
                                         "test", &error))
        << error;
    GameObject* blood = e.find("Blood");
    auto* ps = blood->get_component<ParticleSystem>();
    auto* probe = blood->add_component<ParticleProbe>();
    ps->play();
    int events = 0;
    std::vector<ParticleCollisionEvent> out;
    // Even the slowest particle, at 8 * cos 20 = 7.5 m/s, lands within 0.27 s; the loop covers 0.6
    // s.
    for (int frame = 0; frame < 30; ++frame) {
        e.step(0.02f);
        events += ps->get_collision_events(*e.find("Floor"), out);
        for (const ParticleCollisionEvent& ev : out) {
            EXPECT_NEAR(ev.intersection.y, 0.f, 1e-3f);
            EXPECT_NEAR(ev.normal.y, 1.f, 1e-3f);
            EXPECT_LT(ev.velocity.y, 0.f);
        }
    }
    // One event for each particle of the burst: none slipped through the floor between steps or
    // was stopped on the way.
    EXPECT_EQ(events, 25);
    EXPECT_EQ(ps->particle_count(), 0);
    // Without any calls the loop below would pass while checking nothing.
    ASSERT_FALSE(probe->calls.empty());
    for (const auto& c : probe->calls) EXPECT_EQ(c.second, "Floor");
}

} // namespace
} // namespace engine
