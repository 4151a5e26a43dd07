/*
 * Puts colliders into a physics world and checks what geometry queries, raycasts, moving bodies
 * and the log then show. Most tests build objects on the fixture's engine, either directly or
 * through its box, body and floor helpers, and one loads them from scene text. They then advance
 * the simulation where motion matters and probe the result. The later tests feed in unusable
 * meshes and poses that are not numbers, and expect the shape to stay out while the rest of the
 * scene keeps working. Raycasts are the usual proof: a shape that is out lets the ray reach what
 * stands behind it.
 */
#include "physics_fixture.h"

#include <functional>
#include <limits>

#include <fmt/format.h>

#include "platform/render/mesh.h"
#include "platform/scene/scene_manager.h"

namespace physics_test {
namespace {

using Colliders = PhysicsScene;

// Navigation reads these: every triangle faces out (clockwise from outside,
// as in Mesh), and the bounds hold every vertex.
TEST_F(Colliders, WorldTrianglesFaceOutAndFitTheBounds) {
    // A triangle count of 0 means the exact number is not pinned, as for round shapes; then only
    // the general minimum in the loop applies.
    struct Case {
        const char* name;
        std::function<Collider*(GameObject&)> add;
        std::size_t triangles;
    };
    const std::vector<Case> cases = {
        {"box", [](GameObject& o) { auto* c = o.add_component<BoxCollider>(); c->size = {1.f, 2.f, 3.f}; return c; }, 12},
        {"sphere", [](GameObject& o) { return o.add_component<SphereCollider>(); }, 0},
        {"capsule x",
         [](GameObject& o) {
             auto* c = o.add_component<CapsuleCollider>();
             c->direction = 0;
             c->height = 3.f;
             return c;
         },
         0},
        {"capsule z",
         [](GameObject& o) {
             auto* c = o.add_component<CapsuleCollider>();
             c->direction = 2;
             return c;
         },
         0},
        {"mirrored mesh",
         [](GameObject& o) {
             // A negative scale on one axis turns the winding of each triangle around, so this
             // case fails the outward test unless world_triangles makes up for the mirroring.
             o.set_local_scale({-1.f, 2.f, 1.f});
             auto* c = o.add_component<MeshCollider>();
             c->mesh = {"", make_primitive_mesh("cube")};
             return c;
         },
         12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject& o = e.create_object(c.name);
        o.set_position({3.f, 1.f, -2.f});
        o.set_euler_angles({10.f, 40.f, 0.f});
        Collider* col = c.add(o);
        // Set after the add function has run, so each shape gets the same offset. For the mirrored
        // mesh the y scale of 2 turns 0.5 into 1 world unit.
        col->center = {0.f, 0.5f, 0.f};
        std::vector<vec3> v;
        std::vector<std::uint32_t> idx;
        col->world_triangles(v, idx);
        // 36 indices are 12 triangles, as many as a box has. Without this floor an empty result
        // would pass, since the loop would have nothing to check.
        ASSERT_GE(idx.size(), 36u);
        if (c.triangles) {
            EXPECT_EQ(idx.size(), 3 * c.triangles);
        }
        const vec3 centre = o.transform_point(col->center);
        // The small margin absorbs rounding, because vertices and bounds may reach the same corner
        // through different arithmetic.
        const vec3 lo = col->bounds_min() - vec3(1e-4f), hi = col->bounds_max() + vec3(1e-4f);
        for (std::size_t i = 0; i < idx.size(); i += 3) {
            const vec3 a = v[idx[i]], b = v[idx[i + 1]], d = v[idx[i + 2]];
            // Only the sign and the length matter here, so the normal is left unnormalised; its
            // length is twice the triangle's area.
            const vec3 n = glm::cross(b - a, d - a);
            if (glm::length(n) < 1e-5f) continue; // the collapsed triangles at a sphere's poles
            // This works because each shape is convex around its centre: the line from the centre
            // to a triangle's middle then leans the same way as the outward normal. A shape with
            // hollows would need another test.
            EXPECT_GT(glm::dot(n, (a + b + d) / 3.f - centre), 0.f) << "triangle " << i / 3;
            for (vec3 p : {a, b, d}) {
                EXPECT_TRUE(glm::all(glm::greaterThanEqual(p, lo)) && glm::all(glm::lessThanEqual(p, hi)));
            }
        }
    }
}

TEST_F(Colliders, ClosestPointAndScaledShapes) {
    GameObject& o = e.create_object("Crate");
    // The default box is 1 wide, so a scale of 2 puts its faces at x = -1 and x = 1. The point at
    // x = 5 is therefore clamped to 1, while y = 0.2 already lies within the box and stays.
    o.set_local_scale({2.f, 1.f, 1.f});
    auto* b = o.add_component<BoxCollider>();
    EXPECT_NEAR(b->closest_point({5.f, 0.2f, 0.f}).x, 1.f, 1e-5f);
    EXPECT_NEAR(b->closest_point({5.f, 0.2f, 0.f}).y, 0.2f, 1e-5f);
    EXPECT_EQ(b->closest_point({0.1f, 0.1f, 0.1f}), vec3(0.1f)) << "inside";
    GameObject& s = e.create_object("Ball");
    s.set_position({10.f, 0.f, 0.f});
    // The default radius 0.5 times the largest scale 3 gives 1.5 in each direction, so the ball
    // ends at 10 + 1.5 = 11.5 on x although its x scale is 1.
    s.set_local_scale({1.f, 3.f, 1.f});
    auto* sc = s.add_component<SphereCollider>();
    EXPECT_NEAR(sc->bounds_max().x, 11.5f, 1e-5f) << "a sphere scales by its largest axis";
    RaycastHit hit;
    // No step has run since the objects were made, so the query itself must see them.
    ASSERT_TRUE(raycast(e, {-5.f, 0.f, 0.f}, vec3_right, hit));
    EXPECT_NEAR(hit.distance, 4.f, 1e-3f) << "the box face at x = -1";
    ASSERT_TRUE(raycast(e, {10.f, 5.f, 0.f}, -vec3_up, hit));
    EXPECT_NEAR(hit.point.y, 1.5f, 1e-3f);
}

// Every physics component and field from a scene file, with references.
TEST_F(Colliders, LoadFromASceneFile) {
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(R"({"name": "physics", "objects": [
        {"name": "Floor", "position": [0, -0.5, 0],
         "components": [{"type": "BoxCollider", "size": [20, 1, 20], "walkable": true}]},
        {"name": "Zone", "position": [5, 1, 0],
         "components": [{"type": "SphereCollider", "radius": 1.5, "isTrigger": true}]},
        {"name": "Frame", "position": [0, 4, 0],
         "components": [{"type": "Rigidbody", "isKinematic": true},
                        {"type": "CapsuleCollider", "radius": 0.1, "height": 1, "direction": 0}]},
        {"name": "Lamp", "position": [0, 3, 0],
         "components": [{"type": "Rigidbody", "mass": 2, "drag": 0.5, "angularDrag": 1, "useGravity": true,
                         "velocity": [0, 0, 0], "angularVelocity": [0, 0, 0]},
                        {"type": "MeshCollider", "mesh": "cube", "convex": true, "center": [0, 0, 0]},
                        {"type": "HingeJoint", "connectedBody": "Frame", "anchor": [0, 1, 0], "axis": [1, 0, 0],
                         "useLimits": true, "minAngle": -30, "maxAngle": 30, "enableCollision": false}]},
        {"name": "Player", "position": [-3, 1.2, 0],
         "components": [{"type": "CharacterController", "height": 1.8, "radius": 0.4, "center": [0, 0, 0],
                         "slopeLimit": 40, "stepOffset": 0.25, "skinWidth": 0.05}]}
    ]})",
                                         "physics_scene", &error))
        << error;
    GameObject* lamp = e.find("Lamp");
    ASSERT_NE(lamp, nullptr);
    auto* rb = lamp->get_component<Rigidbody>();
    EXPECT_FLOAT_EQ(rb->mass, 2.f);
    EXPECT_FLOAT_EQ(rb->drag, 0.5f);
    auto* hinge = lamp->get_component<HingeJoint>();
    // The scene text names only the object; loading has to turn that name into the Rigidbody found
    // on it.
    EXPECT_EQ(hinge->connectedBody.get(), e.find("Frame")->get_component<Rigidbody>());
    EXPECT_TRUE(hinge->useLimits);
    EXPECT_FLOAT_EQ(hinge->minAngle, -30.f);
    ASSERT_TRUE(lamp->get_component<MeshCollider>()->mesh.get());
    auto* cc = e.find("Player")->get_component<CharacterController>();
    EXPECT_FLOAT_EQ(cc->stepOffset, 0.25f);
    EXPECT_FLOAT_EQ(cc->skinWidth, 0.05f);
    EXPECT_TRUE(e.find("Floor")->get_component<BoxCollider>()->walkable);
    EXPECT_TRUE(e.find("Zone")->get_component<SphereCollider>()->isTrigger);
    // The fifth collider is the Player's CharacterController, next to those of Floor, Zone, Frame
    // and Lamp. The two bodies are Frame and Lamp, as the controller adds none.
    EXPECT_EQ(world().collider_count(), 5u);
    EXPECT_EQ(world().body_count(), 2u);
    EXPECT_EQ(world().joint_count(), 1u);
    // The anchor lies 1 above the Lamp at y = 3, which is the Frame's own position at y = 4. With
    // the joint working the Lamp has nowhere to fall.
    steps(50);
    EXPECT_NEAR(lamp->position().y, 3.f, 0.02f) << "hangs from the kinematic frame";
    for (int i = 0; i < 60; ++i) {
        e.step(0.02f);
        // A zero velocity still lets the character sink: it starts at 1.2 and must come down to
        // half its height plus the skin, 0.95.
        cc->simple_move(vec3(0.f));
    }
    EXPECT_TRUE(cc->isGrounded);
    EXPECT_NEAR(e.find("Player")->position().y, 0.9f + 0.05f, 0.02f);
}

// Broken data stays out of the world with one warning; the rest goes on.
TEST_F(Colliders, BrokenMeshesAndTransformsAreLeftOut) {
    auto broken = std::make_shared<Mesh>();
    broken->name = "broken";
    broken->vertices = {{0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, {0.f, 0.f, 1.f}};
    // Each of the two triangles names an index beyond the three vertices, 7 in the first and 9 in
    // the second, so nothing remains to build a shape from.
    broken->indices = {0, 1, 7, 2, 9, 0}; // no triangle in range
    GameObject& a = e.create_object("BadMesh");
    a.add_component<MeshCollider>()->mesh = {"", broken};
    // A deep copy, so that the bad vertex does not leak into the first mesh. The indices are made
    // valid below, which leaves the vertex as the only thing wrong.
    auto nan_mesh = std::make_shared<Mesh>(*broken);
    nan_mesh->vertices[1].x = std::numeric_limits<float>::quiet_NaN();
    nan_mesh->indices = {0, 1, 2};
    GameObject& b = e.create_object("NanMesh");
    b.add_component<MeshCollider>()->mesh = {"", nan_mesh};
    GameObject& c = e.create_object("NanHull");
    auto* hull = c.add_component<MeshCollider>();
    hull->mesh = {"", nan_mesh};
    // The same mesh again as a hull, because convex and plain meshes are both expected to turn
    // such a vertex away.
    hull->convex = true;
    GameObject& lost = box("Lost", {0.f, 0.f, 5.f}, vec3(1.f));
    lost.set_position({std::numeric_limits<float>::quiet_NaN(), 0.f, 0.f});
    body(lost);
    box("Wall", {0.f, 0.f, 8.f}, vec3(1.f));
    steps(5);
    RaycastHit hit;
    // The ray passes the origin, where the bad meshes sit, and z = 5, where Lost was first placed,
    // before it gets to the Wall at z = 8.
    ASSERT_TRUE(raycast(e, {0.f, 0.f, -5.f}, vec3_forward, hit));
    EXPECT_EQ(hit.object->name(), "Wall");
    EXPECT_TRUE(e.log().contains("'BadMesh': mesh 'broken' has no usable triangles"));
    EXPECT_TRUE(e.log().contains("BoxCollider on 'Lost': transform or size is not a number"));
    lost.set_position({0.f, 0.f, 5.f});
    // Kinematic, so that it stays where it was put and the ray along y = 0 finds it.
    lost.get_component<Rigidbody>()->isKinematic = true;
    steps(1);
    ASSERT_TRUE(raycast(e, {0.f, 0.f, -5.f}, vec3_forward, hit));
    EXPECT_EQ(hit.object->name(), "Lost") << "back once mended";
}

// A convex mesh whose points build no solid (one point, a line, repeats)
// is left out with a warning, standing alone or on a body; a flat one is kept.
TEST_F(Colliders, HullWithoutThreePointsOffALineIsLeftOut) {
    // The flag kept says whether the points should give a usable hull; it decides both the
    // expected warning and the last raycast.
    struct Case {
        const char* name;
        std::vector<vec3> points;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"single", {{0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 0.f, 0.f}}, false},
        {"pair", {{0.f, -1.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 1.f, 0.f}}, false},
        {"line", {{0.f, -1.f, 0.f}, {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, {0.f, 0.5f, 0.f}}, false},
        {"flat", {{-1.f, 0.f, -1.f}, {1.f, 0.f, -1.f}, {0.f, 0.f, 1.f}}, true},
    };
    for (const Case& c : cases) {
        for (bool on_body : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (on_body ? " on a body" : ""));
            // A fresh engine for each run keeps the log apart. With a shared one, the warning from
            // the run without a body would satisfy the check for the run on a body, as both use
            // the same mesh name.
            Engine local{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
            auto mesh = std::make_shared<Mesh>();
            mesh->name = c.name;
            mesh->vertices = c.points;
            // Builds a fan around point 0, so the four points of the line give (0, 1, 2) and (0,
            // 2, 3). Adding 2 to i rather than subtracting from the size avoids unsigned
            // wraparound.
            for (std::uint32_t i = 0; i + 2 < c.points.size(); ++i) mesh->indices.insert(mesh->indices.end(), {0, i + 1, i + 2});
            GameObject& o = local.create_object("Hull");
            auto* m = o.add_component<MeshCollider>();
            m->mesh = {"", mesh};
            m->convex = true;
            if (on_body) {
                auto* rb = o.add_component<Rigidbody>();
                rb->isKinematic = true;
            }
            GameObject& wall = local.create_object("Wall");
            wall.set_position({0.f, 0.f, 5.f});
            wall.add_component<BoxCollider>();
            local.run_frames(3, 0.02f);
            // Compares both ways: the warning must appear for a rejected hull and must be absent
            // for a kept one.
            EXPECT_EQ(local.log().contains(fmt::format("'Hull': mesh '{}' has no usable hull", c.name)), !c.kept);
            RaycastHit hit;
            // The flat hull lies in the plane y = 0, so this ray runs along it edge-on and is
            // expected to go on to the wall in that case too.
            ASSERT_TRUE(raycast(local, {0.f, 0.f, -5.f}, vec3_forward, hit)) << "the rest goes on";
            EXPECT_EQ(hit.object, &wall);
            ASSERT_TRUE(raycast(local, {0.f, 0.f, 0.f}, vec3_forward, hit)) << "from inside a hull that is not there";
            EXPECT_EQ(hit.object, &wall);
            if (c.kept) {
                // From above the ray meets the flat triangle face-on at (0, 0), which lies inside
                // its outline, and so proves that the hull is really there.
                ASSERT_TRUE(raycast(local, {0.f, 3.f, 0.f}, -vec3_up, hit));
                EXPECT_EQ(hit.object, &o);
            }
        }
    }
}

// A collider whose pose breaks takes its body out of the world at once: the
// body's compound must not keep the shape, which is freed when the collider
// goes. Mended, the body comes back.
TEST_F(Colliders, BrokenPartTakesItsBodyOutUntilMended) {
    floor();
    GameObject& crate = box("Crate", {0.f, 2.f, 0.f}, vec3(1.f));
    // The lid has no Rigidbody of its own, so its shape becomes part of the crate's body.
    GameObject& lid = box("Lid", {0.f, 0.6f, 0.f}, {1.f, 0.2f, 1.f}, &crate);
    Rigidbody& rb = body(crate);
    steps(2);
    // Only the crate is changed, but the lid's world pose is derived from its parent's and breaks
    // with it.
    crate.set_position({std::numeric_limits<float>::quiet_NaN(), 2.f, 0.f});
    RaycastHit hit;
    world().sync_transforms(); // finds both parts broken
    // The order matters: the lid is switched off after the sync found the pose broken and before
    // the next step, while the body is already out.
    lid.get_component<BoxCollider>()->set_enabled(false);
    steps(2); // would step a compound holding the freed lid shape
    ASSERT_TRUE(raycast(e, {0.f, 5.f, 0.f}, -vec3_up, hit));
    EXPECT_EQ(hit.object->name(), "Floor") << "the broken body is out";
    crate.set_position({0.f, 2.f, 0.f});
    // Clears any speed left from before, so the crate starts its second fall from rest.
    rb.velocity = vec3(0.f);
    steps(150);
    EXPECT_NEAR(crate.position().y, 0.5f, 0.03f) << "back, resting on the floor";
    ASSERT_TRUE(raycast(e, {0.f, 5.f, 0.f}, -vec3_up, hit));
    EXPECT_EQ(hit.object, &crate);
}

TEST_F(Colliders, TemplateCopiesSimulateAndTemplatesDoNot) {
    floor();
    GameObject& original = box("Crate", {0.f, 3.f, 0.f}, vec3(1.f));
    body(original);
    // The copy is placed 4 units away, so the two crates, each 1 wide, fall side by side without
    // touching.
    GameObject* copy = e.instantiate(original, {4.f, 3.f, 0.f}, quat_identity);
    ASSERT_NE(copy, nullptr);
    // Counted before any step, so the copy's body must be registered by instantiate itself or by
    // the count.
    EXPECT_EQ(world().body_count(), 2u);
    steps(100);
    EXPECT_NEAR(copy->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(copy->position().x, 4.f, 0.01f);
    EXPECT_NEAR(original.position().y, 0.5f, 0.03f);
}

} // namespace
} // namespace physics_test
