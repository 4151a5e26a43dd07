/*
 * Queues shots on the shot handler with register_shoot, runs a frame and checks what each hit did
 * to its target and to the effect pool. The queue is worked off in the order of registration, and
 * it must be empty afterwards even when a shot fails. Pool counters show how many effects were
 * used: they stand at 1 before the first one, so two stone hits leave 3. The tag of the object
 * that was hit decides which effect and which damage apply.
 */
#include <gtest/gtest.h>

#include "effects/destory_simple.h"
#include "effects/recyle_inst.h"
#include "enemies/bunny_receive_dmg.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/rigidbody.h"
#include "weapons/shoot_handle.h"

namespace {

// Shots from the origin along +z into a row of targets, with a pool of four
// stone effects and four metal effects.
struct ShotScene : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    shoot_handle* h = nullptr;
    recyle_inst* pool = nullptr;

    ShotScene() {
        engine::GameObject& p = e.create_object("Pool");
        p.set_tag("rycle");
        pool = p.add_component<recyle_inst>();
        // Only the stone and metal lists are filled here.
        for (int i = 0; i < 4; ++i) {
            pool->stone_particles.push_back(slot("Stone " + std::to_string(i), p));
            pool->metall_particles.push_back(slot("Metal " + std::to_string(i), p));
        }
        h = e.create_object("Shots").add_component<shoot_handle>();
    }
    // Makes one pool entry with particles and a sound, both kept from starting by themselves. The
    // other slot overload only looks up where such an entry is now.
    engine::GameObject& slot(const std::string& name, engine::GameObject& under) {
        engine::GameObject& o = e.create_object(name, &under);
        o.add_component<engine::ParticleSystem>()->playOnAwake = false;
        o.add_component<engine::AudioSource>()->playOnAwake = false;
        return o;
    }
    // The cube is one unit wide and centred on `at`, so a shot along +z meets it half a unit
    // earlier: a target at z = 5 is hit at 4.5.
    engine::GameObject& target(const char* name, const char* tag, engine::vec3 at) {
        engine::GameObject& o = e.create_object(name);
        o.set_tag(tag);
        o.set_position(at);
        o.add_component<engine::BoxCollider>()->size = {1.f, 1.f, 1.f};
        return o;
    }
    void frames(int n) { e.run_frames(n, 0.02f); }
    // Finds the entry by its path, which works because the constructor creates the slots as
    // children of Pool.
    engine::vec3 slot(const char* name) { return e.find_path(std::string("Pool/") + name)->position(); }
};

TEST_F(ShotScene, ShotsOfOneStepResolveTogetherInOrder) {
    target("Near", "Untagged", {0.f, 0.f, 5.f});
    target("Far", "stone", {3.f, 0.f, 8.f});
    target("Glass", "glass", {-3.f, 0.f, 8.f});
    frames(1);
    // This direction has length 2 while the others have length 1, yet the hit is expected at the
    // same 4.5: the length must not matter.
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 2.f}, 10);  // Untagged: stone effect
    h->register_shoot({3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10);  // stone
    h->register_shoot({-3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10); // glass: nothing
    h->register_shoot({0.f, 5.f, 0.f}, {0.f, 0.f, 1.f}, 10);  // the sky: nothing
    frames(1);
    EXPECT_TRUE(h->added_shoots.empty());
    EXPECT_NEAR(slot("Stone 0").z, 4.5f, 1e-3f); // first registered, first slot
    EXPECT_NEAR(slot("Stone 1").x, 3.f, 1e-3f);
    EXPECT_NEAR(slot("Stone 1").z, 7.5f, 1e-3f);
    // Two stone effects were used, 1 + 2 = 3. The glass counter still stands at 1, as that hit
    // used no effect.
    EXPECT_EQ(pool->stone_particles_count, 3);
    EXPECT_EQ(pool->glass_particles_count, 1);
    // The effect faces back toward the shooter.
    EXPECT_NEAR(e.find_path("Pool/Stone 0")->forward().z, -1.f, 1e-4f);
}

// The damage is divided by ten in whole numbers: 9 / 10 gives 0, so the body stays at rest, while
// 500 / 10 gives 50 and moves it. The metal effect is used in both cases.
TEST_F(ShotScene, LooseMetalIsPushedByWholeTenthsOfTheDamage) {
    engine::GameObject& can = target("Tin", "metall", {0.f, 0.f, 5.f});
    auto* body = can.add_component<engine::Rigidbody>();
    // Without this the can would start to fall, and its velocity could not be compared with
    // exactly zero.
    body->useGravity = false;
    frames(1);
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 9);
    frames(3);
    EXPECT_EQ(body->velocity, engine::vec3(0.f)); // 9 / 10 is no push
    EXPECT_EQ(pool->metall_particles_count, 2);
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 500);
    frames(3);
    EXPECT_GT(body->velocity->z, 0.f);
}

TEST_F(ShotScene, WoodenPropSurvivesAtZeroAndBreaksBelow) {
    engine::GameObject& crate = target("Crate", "wood", {0.f, 0.f, 5.f});
    // A kinematic body is not moved by gravity or forces, so the crate is still in the line of
    // fire for the second shot.
    crate.add_component<engine::Rigidbody>()->isKinematic = true;
    // A Ref compares equal to null once its object is destroyed, which the last check relies on; a
    // raw pointer would dangle.
    engine::Ref<destory_simple> prop = crate.add_component<destory_simple>();
    prop->current_health = 30;
    frames(1);
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 30);
    frames(1);
    EXPECT_EQ(prop->current_health, 0);
    EXPECT_FALSE(e.log().contains("shoot_handle"));
    EXPECT_FALSE(crate.get_component<destory_simple>()->being_destroyed());
    // The first shot took the health from 30 to exactly 0, which the prop survives. One more point
    // brings it to -1, and it breaks.
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 1);
    frames(2);
    EXPECT_TRUE(prop == nullptr); // broken: the prop is gone
}

// The shot at the badly set up target is registered first, so the wall's effect proves that the
// handler carried on after the error.
TEST_F(ShotScene, SceneErrorsCostOnlyTheFailingShot) {
    target("Bad body", "body", {0.f, 0.f, 5.f});
    target("Wall", "stone", {3.f, 0.f, 5.f});
    frames(1);
    h->register_shoot({0.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10);
    h->register_shoot({3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10);
    frames(1);
    EXPECT_TRUE(e.log().contains("shoot_handle: 'Bad body' is tagged \"body\" but has no bunny_receive_dmg"));
    EXPECT_EQ(pool->stone_particles_count, 2); // the second shot still landed
    EXPECT_TRUE(h->added_shoots.empty());

    // No pool at all: every shot that lands says so, and the queue still empties.
    e.destroy_now(pool->game_object());
    // The pool and the slots under it are destroyed by now, so `pool` must not be used from here
    // on. Two shots are queued to show that a failure of the first does not leave the second
    // behind.
    h->register_shoot({3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10);
    h->register_shoot({3.f, 0.f, 0.f}, {0.f, 0.f, 1.f}, 10);
    frames(1);
    EXPECT_TRUE(h->added_shoots.empty());
    EXPECT_TRUE(e.log().contains("shoot_handle"));
}

} // namespace
