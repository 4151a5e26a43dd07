#include <gtest/gtest.h>

#include "effects/blood_floor_particle.h"
#include "effects/recyle_inst.h"
#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/physics/box_collider.h"

namespace {

// Blood sprayed straight down onto a floor with the given tag; returns how
// many decals the pool was asked for (its counter over a ring of 100).
int decals_on(const char* floor_tag, int particles) {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    engine::GameObject& pool_obj = e.create_object("Pool");
    pool_obj.set_tag("rycle");
    auto* pool = pool_obj.add_component<recyle_inst>();
    for (int i = 0; i < 100; ++i) pool->blood_decals.push_back(e.create_object("Decal " + std::to_string(i), &pool_obj));
    engine::GameObject& floor = e.create_object("Floor");
    floor.set_tag(floor_tag);
    floor.set_position({0.f, -0.5f, 0.f});
    floor.add_component<engine::BoxCollider>()->size = {20.f, 1.f, 20.f};

    engine::GameObject& spray = e.create_object("Spray");
    spray.set_position({0.f, 1.f, 0.f});
    spray.set_euler_angles({90.f, 0.f, 0.f}); // forward is down
    auto* ps = spray.add_component<engine::ParticleSystem>();
    ps->playOnAwake = false;
    ps->shapeAngle = 0.f;
    ps->startSpeed = 10.f;
    ps->collides = true;
    ps->lifetimeLoss = 1.f;
    ps->sendCollisionMessages = true;
    spray.add_component<blood_floor_particle>();
    e.run_frames(1, 0.02f);
    ps->emit(particles);
    e.run_frames(20, 0.02f);
    return pool->blood_decals_count - 1;
}

TEST(BloodFloorParticle, DecalsOnlyWhereBloodCanStain) {
    EXPECT_EQ(decals_on("stone", 3), 3); // one per collision event
    EXPECT_EQ(decals_on("wood", 1), 1);
    for (const char* tag : {"Untagged", "body", "Player", "blood"}) EXPECT_EQ(decals_on(tag, 3), 0) << tag;
}

} // namespace
