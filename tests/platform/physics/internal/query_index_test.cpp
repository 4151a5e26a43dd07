// The query index on its own, over a collision world of the test's own:
// one row of boxes along +z, each kind a filter tells apart, and the rays,
// sweeps and pushes that must find (or skip) each.
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/internal/body_mirror.h"
#include "platform/physics/internal/bullet_common.h"
#include "platform/physics/internal/query_index.h"
#include "platform/physics/rigidbody.h"

namespace {

using namespace engine;
using namespace engine::physics_internal;

// Unit boxes centred on the z axis: Hidden (on the layer rays skip) at 2, a
// trigger Zone at 3, a Crate on a moving body at 4, a Wall at 6, Far at 10.
struct Row : ::testing::Test {
    // Members are built in this order and destroyed in reverse: the world needs the configuration,
    // dispatcher and broadphase above it, and the index and mirror go before the world and the
    // engine.
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btCollisionWorld world{&dispatcher, &broadphase, &config};
    BodyMirror mirror;
    QueryIndex index{world, broadphase};
    BodyEntry* crate_body = nullptr;

    // Fills the row from near to far. The crate's collider is mirrored first and its Rigidbody
    // second, so the two entries are tied together by hand with set_owner; crate_body is kept to
    // compare with the body a hit names.
    Row() {
        place("Hidden", 2.f).collider->game_object().set_layer(layer_ignore_raycast);
        // The flag is set on the mirror's entry, while the BoxCollider component keeps its
        // defaults, so it is the entry that marks the Zone as a trigger for the filter.
        place("Zone", 3.f).trigger = true;
        ColliderEntry& crate = place("Crate", 4.f);
        crate_body = mirror.add(*crate.collider->game_object().add_component<Rigidbody>());
        BodyMirror::set_owner(crate, crate_body);
        place("Wall", 6.f);
        place("Far", 10.f);
    }
    // Bullet's world keeps raw pointers to objects owned by the mirror's entries, and the mirror
    // is destroyed before the world. Taking the objects out here, while both still live, keeps the
    // world's destructor from walking freed objects.
    ~Row() override {
        for (const auto& c : mirror.colliders()) world.removeCollisionObject(c->object.get());
    }

    // Does by hand what a full physics step is not there to do: it mirrors the collider, gives it
    // a shape and a pose, and puts it in the Bullet world.
    ColliderEntry& place(const char* name, float z) {
        GameObject& o = e.create_object(name);
        o.set_position({0.f, 0.f, z});
        ColliderEntry& entry = *mirror.add(*o.add_component<BoxCollider>());
        entry.shape = std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f));
        entry.object->setCollisionShape(entry.shape.get());
        // Shape and pose must both be set before addCollisionObject, which computes the broadphase
        // bounds from them. The Wall at 6 then spans z 5.5 to 6.5.
        entry.object->setWorldTransform(pose({0.f, 0.f, z}, quat_identity));
        world.addCollisionObject(entry.object.get());
        entry.in_world = true;
        return entry;
    }
    const Collider* collider(const char* name) { return e.find(name)->get_component<BoxCollider>(); }
};

// In this row the filter leaves just Wall and Far: the default layer mask drops Hidden, and the
// two flags drop the Zone and the Crate.
QueryFilter solid_still() {
    QueryFilter f;
    f.hit_triggers = false;
    f.hit_dynamic = false;
    return f;
}

TEST_F(Row, RaysFindTheFirstColliderTheFilterSees) {
    struct Case {
        const char* what;
        vec3 origin;
        vec3 direction;
        float max_distance;
        QueryFilter filter;
        const char* hit; // null: no hit
        float distance = 0.f;
    };
    const float endless = std::numeric_limits<float>::infinity();
    QueryFilter no_triggers;
    no_triggers.hit_triggers = false;
    QueryFilter every_layer;
    // All bits set, so the mask also takes in layer_ignore_raycast, which the default mask leaves
    // out.
    every_layer.layer_mask = ~0u;
    QueryFilter past_the_wall = solid_still();
    past_the_wall.ignore = collider("Wall");
    // With triggers and moving bodies already off, turning static colliders off as well leaves
    // nothing to hit.
    QueryFilter bodies_only = solid_still();
    bodies_only.hit_static = false;
    const vec3 o(0.f), ahead(0.f, 0.f, 1.f);
    // An expected distance is the box's centre minus its half size minus the ray's start: 6 - 0.5
    // - 0 = 5.5 for the Wall, and 10 - 0.5 - 6 = 3.5 for Far seen from inside the Wall. It is in
    // world units, so a direction five times as long still gives 5.5.
    const std::vector<Case> cases = {
        {"the default: the trigger first, the ignored layer skipped", o, ahead, endless, {}, "Zone", 2.5f},
        {"no triggers: the body", o, ahead, endless, no_triggers, "Crate", 3.5f},
        {"nothing moving either", o, ahead, endless, solid_still(), "Wall", 5.5f},
        {"any length of direction", o, ahead * 5.f, endless, solid_still(), "Wall", 5.5f},
        {"one collider ignored", o, ahead, endless, past_the_wall, "Far", 9.5f},
        {"every layer", o, ahead, endless, every_layer, "Hidden", 1.5f},
        {"too short", o, ahead, 1.4f, every_layer, nullptr},
        {"from inside the wall: it is not met on the way out", {0.f, 0.f, 6.f}, ahead, endless, solid_still(), "Far", 3.5f},
        {"static colliders left out", o, ahead, endless, bodies_only, nullptr},
        {"the other way", o, -ahead, endless, every_layer, nullptr},
        {"no direction", o, vec3(0.f), endless, every_layer, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RaycastHit hit;
        const bool found = index.raycast(c.origin, c.direction, hit, c.max_distance, c.filter);
        ASSERT_EQ(found, c.hit != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.object->name(), c.hit);
        EXPECT_NEAR(hit.distance, c.distance, 1e-4f);
        // Holds because the rays that hit run along +z: from z = 6 a distance of 3.5 puts the
        // point at 9.5, on Far's near face.
        EXPECT_NEAR(hit.point.z, c.origin.z + c.distance, 1e-4f);
        EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f) << "the face the ray meets";
    }
}

TEST_F(Row, AHitNamesTheBodyItsColliderBelongsTo) {
    QueryFilter no_triggers;
    no_triggers.hit_triggers = false;
    // The same hit is passed to both rays, so the second must also clear the body that the Crate
    // left in it.
    RaycastHit hit;
    ASSERT_TRUE(index.raycast(vec3(0.f), {0.f, 0.f, 1.f}, hit, 100.f, no_triggers));
    EXPECT_EQ(hit.collider, collider("Crate"));
    EXPECT_EQ(hit.rigidbody, crate_body->rb);
    EXPECT_EQ(hit.body_object, &crate_body->rb->game_object());
    ASSERT_TRUE(index.raycast(vec3(0.f), {0.f, 0.f, 1.f}, hit, 100.f, solid_still()));
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.body_object, hit.object) << "no body: the collider's own object";
}

TEST_F(Row, CapsulesSweepToTheFirstSurfaceAndArePushedOutOfOverlaps) {
    const vec3 down(0.f, -0.2f, 0.f), up(0.f, 0.2f, 0.f);
    RaycastHit hit;
    // The capsule's axis runs from y -0.2 to 0.2 and its radius reaches 0.25 ahead, so it touches
    // the Wall's face at 5.5 after 5.25.
    ASSERT_TRUE(index.capsule_cast(down, up, 0.25f, {0.f, 0.f, 1.f}, 20.f, hit, solid_still()));
    EXPECT_EQ(hit.object->name(), "Wall");
    EXPECT_NEAR(hit.distance, 5.25f, 0.05f) << "the capsule's front meets the wall's face";
    QueryFilter past_the_wall = solid_still();
    past_the_wall.ignore = collider("Wall");
    ASSERT_TRUE(index.capsule_cast(down, up, 0.25f, {0.f, 0.f, 1.f}, 20.f, hit, past_the_wall));
    EXPECT_EQ(hit.object->name(), "Far");
    EXPECT_FALSE(index.capsule_cast(down, up, 0.25f, {0.f, 0.f, -1.f}, 20.f, hit, solid_still()));

    // 15 cm into the wall's face: pushed straight back out.
    const vec3 at(0.f, 0.f, 5.4f);
    // The front reaches 5.4 + 0.25 = 5.65, past the face at 5.5. Going back 0.15 along z is far
    // shorter than leaving over the top, so x and y stay near zero.
    const vec3 push = index.capsule_depenetration(at + down, at + up, 0.25f, solid_still());
    EXPECT_NEAR(push.z, -0.15f, 0.02f);
    EXPECT_NEAR(push.x, 0.f, 1e-3f);
    EXPECT_NEAR(push.y, 0.f, 1e-3f);
    // Far's face at 9.5 is out of reach, so with the Wall ignored there is no overlap and the push
    // is exactly zero.
    EXPECT_EQ(index.capsule_depenetration(at + down, at + up, 0.25f, past_the_wall), vec3(0.f));
}

} // namespace
