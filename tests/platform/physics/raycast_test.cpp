/*
 * Casts rays into small scenes and checks which collider is met, where, and how triggers, layers
 * and distance limits filter the result. Rays go in through the free raycast() with an engine or
 * through the world's own method, and both fill a RaycastHit that is read only after a cast has
 * returned true. Many casts come before any step, so a query has to see colliders that were just
 * added. Tests that run over a table of shapes build a separate engine for each row, so that no
 * row meets the objects of another.
 */
#include "physics_fixture.h"

#include <functional>

#include "platform/render/mesh.h"

namespace physics_test {
namespace {

using Raycast = PhysicsScene;

// A ray that starts inside a collider passes out of it and finds the next
// one; the same ray from outside finds the first.
TEST_F(Raycast, RayFromInsideAColliderFindsTheNextOne) {
    struct Case {
        const char* shape;
        std::function<void(GameObject&)> add;
    };
    // Each shape sits at the origin and has to enclose (0.2, 0.1, 0), the start of the first ray.
    const std::vector<Case> cases = {
        {"box", [](GameObject& o) { o.add_component<BoxCollider>()->size = vec3(2.f); }},
        {"sphere", [](GameObject& o) { o.add_component<SphereCollider>()->radius = 1.f; }},
        {"capsule", [](GameObject& o) { o.add_component<CapsuleCollider>()->direction = 0; }},
        {"convex mesh",
         [](GameObject& o) {
             auto* m = o.add_component<MeshCollider>();
             m->mesh = {"", make_primitive_mesh("cube")};
             m->convex = true;
             o.set_local_scale(vec3(2.f));
         }},
        {"closed mesh",
         [](GameObject& o) {
             o.add_component<MeshCollider>()->mesh = {"", make_primitive_mesh("cube")};
             o.set_local_scale(vec3(2.f));
         }},
        {"character", [](GameObject& o) { o.add_component<CharacterController>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shape);
        Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
        GameObject& near = local.create_object("Near");
        c.add(near);
        GameObject& far = local.create_object("Far");
        far.set_position({10.f, 0.f, 0.f});
        far.add_component<BoxCollider>();
        RaycastHit hit;
        // The direction has length 3 on purpose. The far box is centred at 10 with its near face
        // at 9.5, so the distance from x 0.2 is 9.3 in world units; measured in lengths of the
        // direction it would be 3.1.
        ASSERT_TRUE(raycast(local, {0.2f, 0.1f, 0.f}, {3.f, 0.f, 0.f}, hit));
        EXPECT_EQ(hit.object, &far);
        EXPECT_NEAR(hit.distance, 9.3f, 1e-3f);
        ASSERT_TRUE(raycast(local, {-5.f, 0.1f, 0.f}, {1.f, 0.f, 0.f}, hit));
        EXPECT_EQ(hit.object, &near);
    }
}

// Eye and muzzle rays start inside the shooter's own collider and look down
// steeply: the far end of the collider is not a hit, the floor is. The same
// rays started 4 m back, outside, hit the collider.
TEST_F(Raycast, PitchedRayFromInsideSeesPastTheColliderNotItsInnerSurface) {
    struct Case {
        const char* shape;
        vec3 origin;
        std::function<void(GameObject&)> add;
    };
    // Each origin lies inside its collider but away from the centre. The character's shape is
    // raised by 1, so its ray starts at 1.6, where the others start at 0.7.
    const std::vector<Case> cases = {
        {"box", {0.f, 0.7f, 0.f}, [](GameObject& o) { o.add_component<BoxCollider>()->size = {1.f, 2.f, 1.f}; }},
        {"sphere", {0.f, 0.7f, 0.f}, [](GameObject& o) { o.add_component<SphereCollider>()->radius = 1.f; }},
        {"capsule", {0.f, 0.7f, 0.f}, [](GameObject& o) { o.add_component<CapsuleCollider>(); }},
        {"character", {0.f, 1.6f, 0.f},
         [](GameObject& o) { o.add_component<CharacterController>()->center = {0.f, 1.f, 0.f}; }},
    };
    for (const Case& c : cases) {
        for (float pitch : {90.f, 75.f}) {
            SCOPED_TRACE(std::string(c.shape) + " pitched " + std::to_string(static_cast<int>(pitch)));
            Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
            GameObject& player = local.create_object("Player");
            c.add(player);
            GameObject& floor = local.create_object("Floor");
            // Centre -3.5 and height 1 put the top of the floor at -3, the height checked below.
            floor.set_position({0.f, -3.5f, 0.f});
            floor.add_component<BoxCollider>()->size = {40.f, 1.f, 40.f};
            const vec3 down = quat_from_euler({pitch, 0.f, 0.f}) * vec3_forward;
            // Makes sure that a positive pitch looks down. At 75 degrees y is about -0.97; with
            // the opposite sign the ray would go up and never meet the floor.
            ASSERT_LT(down.y, -0.9f);
            RaycastHit hit;
            ASSERT_TRUE(raycast(local, c.origin, down, hit));
            EXPECT_EQ(hit.object, &floor);
            EXPECT_NEAR(hit.point.y, -3.f, 1e-3f);
            // This is the same line started 4 units earlier. A hit distance below 4 shows that the
            // near side of the collider was met, ahead of the first origin.
            ASSERT_TRUE(raycast(local, c.origin - down * 4.f, down, hit));
            EXPECT_EQ(hit.object, &player);
            EXPECT_LT(hit.distance, 4.f);
        }
    }
}

// The first query after a step meets a trigger carried by a falling body
// where the step left it, not where it was before.
TEST_F(Raycast, TriggerOnAMovingBodyIsWhereTheStepLeftIt) {
    GameObject& ball = sphere("Ball", {0.f, 0.f, 0.f}, 0.5f);
    ball.get_component<SphereCollider>()->isTrigger = true;
    Rigidbody& rb = body(ball);
    rb.useGravity = false;
    rb.velocity = {0.f, 0.f, 50.f}; // 1 m a step
    steps(1);
    const float z = ball.position().z;
    // The last check needs the ball to have moved this far. It aims 0.9 behind the new centre,
    // which is outside the new sphere of radius 0.5 but still within the old one around z 0.
    ASSERT_GT(z, 0.9f);
    RaycastHit hit;
    ASSERT_TRUE(world().raycast({0.f, 5.f, z}, -vec3_up, hit));
    EXPECT_EQ(hit.object, &ball);
    EXPECT_NEAR(hit.point.y, 0.5f, 1e-3f);
    EXPECT_FALSE(world().raycast({0.f, 5.f, z - 0.9f}, -vec3_up, hit)) << "nothing left at the old place";
}

TEST_F(Raycast, ReportsPointNormalDistanceAndHonoursMaxDistance) {
    // The wall is 1 thick and centred at z 5, so its front face is at 4.5. The limits 4.4 and 4.6
    // further down fall on either side of it.
    GameObject& wall = box("Wall", {0.f, 1.f, 5.f}, {4.f, 2.f, 1.f});
    wall.set_euler_angles({0.f, 0.f, 0.f});
    RaycastHit hit;
    // The direction has length 2, yet the distance must come out as 4.5 and not 2.25.
    ASSERT_TRUE(world().raycast({0.f, 1.f, 0.f}, {0.f, 0.f, 2.f}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.point.z, 4.5f, 1e-4f);
    EXPECT_NEAR(hit.normal.z, -1.f, 1e-4f);
    EXPECT_EQ(hit.collider, wall.get_component<BoxCollider>());
    // Without a body there is no rigidbody to name, and body_object is then the collider's own
    // object.
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.body_object, &wall);
    EXPECT_FALSE(world().raycast({0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, hit, 4.4f));
    EXPECT_TRUE(world().raycast({0.f, 1.f, 0.f}, {0.f, 0.f, 1.f}, hit, 4.6f));
    // A zero vector cannot be made unit length, so the cast has to answer false and not work with
    // NaN.
    EXPECT_FALSE(world().raycast({0.f, 1.f, 0.f}, {0.f, 0.f, 0.f}, hit)); // no direction
    EXPECT_FALSE(world().raycast({0.f, 1.f, 0.f}, {0.f, 0.f, -1.f}, hit)); // nothing behind
}

TEST_F(Raycast, TriggersAreSeenOnlyWithTheWorldsSetting) {
    box("Zone", {0.f, 0.f, 3.f}, vec3(1.f)).get_component<BoxCollider>()->isTrigger = true;
    box("Wall", {0.f, 0.f, 6.f}, vec3(1.f));
    RaycastHit hit;
    ASSERT_TRUE(world().queries_hit_triggers) << "the default";
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    EXPECT_EQ(hit.object->name(), "Zone");
    // No step follows the change: the setting counts from the next query on.
    world().queries_hit_triggers = false;
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    // Another engine keeps its own.
    engine::Engine other(engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
    // The flag was just cleared on the fixture's world, so a value shared between engines would
    // show up as false here.
    EXPECT_TRUE(other.system<PhysicsWorld>()->queries_hit_triggers);
}

// The collider sits on a child object of the body's object.
TEST_F(Raycast, HitOnAChildColliderNamesTheBodyAndItsObject) {
    GameObject& crate = e.create_object("Crate");
    crate.set_position({0.f, 0.f, 5.f});
    Rigidbody& rb = body(crate);
    rb.isKinematic = true;
    GameObject& lid = box("Lid", {0.f, 0.f, 0.f}, vec3(1.f), &crate);
    // Replaces the position given to box(). With the crate at z 5 the lid is at (0, 1, 5) and its
    // front face at 4.5. The crate has no collider itself, so the hit names the lid as object and
    // the crate as body_object.
    lid.set_local_position({0.f, 1.f, 0.f});
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, {0.f, 1.f, 0.f}, vec3_forward, hit));
    EXPECT_EQ(hit.object, &lid);
    EXPECT_EQ(hit.collider, lid.get_component<BoxCollider>());
    EXPECT_EQ(hit.rigidbody, &rb);
    EXPECT_EQ(hit.body_object, &crate);
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    EXPECT_EQ(lid.get_component<BoxCollider>()->attached_rigidbody(), &rb);
    EXPECT_FALSE(lid.get_component<BoxCollider>()->is_static());
}

TEST_F(Raycast, LayerMasks) {
    GameObject& glass = box("Glass", {0.f, 0.f, 2.f}, vec3(1.f));
    glass.set_layer(layer_ignore_raycast);
    GameObject& fence = box("Fence", {0.f, 0.f, 4.f}, vec3(1.f));
    fence.set_layer(5);
    box("Wall", {0.f, 0.f, 6.f}, vec3(1.f));
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    EXPECT_EQ(hit.object->name(), "Fence") << "the ignore-raycast layer is skipped by default";
    // A mask has one bit for each layer. With all bits set the nearest box, Glass at z 2, is met;
    // taking bit 5 out of the default mask drops Fence as well as Glass and leaves Wall.
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit, 100.f, ~0u));
    EXPECT_EQ(hit.object->name(), "Glass");
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit, 100.f, default_raycast_layers & ~(1u << 5)));
    EXPECT_EQ(hit.object->name(), "Wall");
    // A layer change is seen at once.
    fence.set_layer(0);
    glass.set_layer(0);
    // Mask 1 lets only layer 0 through. All three boxes are on it now, so the nearest one wins,
    // with no step since the change.
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit, 100.f, 1u));
    EXPECT_EQ(hit.object->name(), "Glass");
}

TEST_F(Raycast, MeshIsSeenFromTheFrontOnly) {
    GameObject& ground = e.create_object("Ground");
    ground.add_component<MeshCollider>()->mesh = {"", make_primitive_mesh("plane")};
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, {1.f, 3.f, 1.f}, -vec3_up, hit));
    EXPECT_NEAR(hit.distance, 3.f, 1e-4f);
    EXPECT_NEAR(hit.normal.y, 1.f, 1e-4f);
    // The same plane from below: triangles are not hit from behind, so a ray that starts under the
    // ground goes through it.
    EXPECT_FALSE(raycast(e, {1.f, -3.f, 1.f}, vec3_up, hit));
    // Scaled with its object.
    ground.set_local_scale({2.f, 1.f, 2.f});
    steps(1);
    // At scale 2 the point (8, 8) is (4, 4) on the mesh itself.
    EXPECT_TRUE(raycast(e, {8.f, 3.f, 8.f}, -vec3_up, hit));
}

TEST_F(Raycast, FollowsMovedDisabledAndDestroyedColliders) {
    GameObject& post = box("Post", {0.f, 0.f, 5.f}, vec3(1.f));
    RaycastHit hit;
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    post.set_position({0.f, 0.f, 8.f});
    // The move is followed by a step before the query, while the enabled and active switches below
    // must show in the next query without one.
    steps(1);
    ASSERT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    EXPECT_NEAR(hit.distance, 7.5f, 1e-4f);
    post.get_component<BoxCollider>()->set_enabled(false);
    EXPECT_FALSE(raycast(e, vec3(0.f), vec3_forward, hit));
    post.get_component<BoxCollider>()->set_enabled(true);
    EXPECT_TRUE(raycast(e, vec3(0.f), vec3_forward, hit));
    post.set_active(false);
    EXPECT_FALSE(raycast(e, vec3(0.f), vec3_forward, hit));
    post.set_active(true);
    e.destroy(post);
    // destroy() is given a step to take effect before the object is expected to be gone.
    steps(1);
    EXPECT_FALSE(raycast(e, vec3(0.f), vec3_forward, hit));
    // The collider must have left the world's own list too, not just be skipped by rays.
    EXPECT_EQ(world().collider_count(), 0u);
}

} // namespace
} // namespace physics_test
