// The shape cache on its own: what each description builds, meshes shared
// while used and swept once nobody uses them, and meshes that build nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>

#include "platform/physics/internal/shape_cache.h"
#include "platform/render/mesh.h"

namespace {

using namespace engine;
using namespace engine::physics_internal;

// Takes half extents, not edge lengths: (1, 2, 3) is a box of 2 by 4 by 6.
ColliderShape box(vec3 half) {
    ColliderShape s;
    s.kind = ColliderShapeKind::box;
    s.half_extents = half;
    return s;
}

// Works with a null mesh too, which the failure cases below rely on.
ColliderShape mesh_shape(std::shared_ptr<const Mesh> m, vec3 scale = vec3(1.f)) {
    ColliderShape s;
    s.kind = ColliderShapeKind::mesh;
    s.mesh = std::move(m);
    s.scale = scale;
    return s;
}

// Checks nothing, so a case can hand the cache indices past the vertices or a vertex that is not a
// number.
std::shared_ptr<const Mesh> triangles(std::vector<vec3> vertices, std::vector<std::uint32_t> indices) {
    auto m = std::make_shared<Mesh>();
    m->name = "made";
    m->vertices = std::move(vertices);
    m->indices = std::move(indices);
    return m;
}

// All cases ask for the convex form, so even the mesh becomes a hull and no triangle data is
// handed out.
TEST(ShapeCache, EachDescriptionBuildsItsShapeWithTinySizesRaisedToAMillimetre) {
    struct Case {
        const char* what;
        ColliderShape shape;
        int type;         // Bullet's shape type
        vec3 aabb_half;   // half the shape's local bounds, margins included
    };
    ColliderShape sphere;
    sphere.kind = ColliderShapeKind::sphere;
    sphere.radius = 0.25f;
    ColliderShape capsule_x;
    capsule_x.kind = ColliderShapeKind::capsule;
    capsule_x.radius = 0.5f;
    capsule_x.height = 3.f;
    capsule_x.axis = 0;
    // The copy keeps the radius of 0.5. A height of 0.2 is less than the two caps' 1.0, so no
    // straight part is left and the bounds are 0.5 on each axis.
    ColliderShape flat_capsule = capsule_x;
    flat_capsule.height = 0.2f; // shorter than its caps: a sphere
    flat_capsule.axis = 1;
    // The capsule along x reaches half its height, 3 / 2 = 1.5, on x and its radius on the other
    // axes. The cube is scaled by 2 and ends at 1, as its own half size is 0.5.
    const std::vector<Case> cases = {
        {"a box", box({1.f, 2.f, 3.f}), BOX_SHAPE_PROXYTYPE, {1.f, 2.f, 3.f}},
        {"a flat box", box({1.f, 0.f, 1.f}), BOX_SHAPE_PROXYTYPE, {1.f, 1e-3f, 1.f}},
        {"a sphere", sphere, SPHERE_SHAPE_PROXYTYPE, vec3(0.25f)},
        {"a capsule along x", capsule_x, CAPSULE_SHAPE_PROXYTYPE, {1.5f, 0.5f, 0.5f}},
        {"a capsule shorter than its caps", flat_capsule, CAPSULE_SHAPE_PROXYTYPE, vec3(0.5f)},
        {"a cube's hull", mesh_shape(make_primitive_mesh("cube"), vec3(2.f)), CONVEX_HULL_SHAPE_PROXYTYPE, vec3(1.f)},
    };
    ShapeCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<MeshData> mesh;
        // Starts as a failure on purpose: the check for none below then proves that make writes
        // the result on success.
        ShapeProblem problem = ShapeProblem::no_hull;
        const auto shape = cache.make(c.shape, false, mesh, problem);
        ASSERT_NE(shape, nullptr);
        EXPECT_EQ(problem, ShapeProblem::none);
        EXPECT_EQ(mesh, nullptr) << "only concave meshes share triangles";
        EXPECT_EQ(shape->getShapeType(), c.type);
        btVector3 lo, hi;
        // The identity transform gives the bounds in the shape's own space.
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        // Bounds carry the margin (a few centimetres at most).
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(half[i], c.aabb_half[i], 0.05f) << "axis " << i;
    }
}

// Follows one cache through the life of an entry: built, shared, left unused, swept, then used
// again. The steps depend on each other, so their order matters.
TEST(ShapeCache, AConcaveMeshIsBuiltOnceSharedWhileUsedAndSweptWhenTheNextIsBuilt) {
    ShapeCache cache;
    const auto cube = make_primitive_mesh("cube");
    const auto plane = make_primitive_mesh("plane");
    ShapeProblem problem = ShapeProblem::none;
    // These receive the shared triangle data. Holding them is what keeps a mesh in use as far as
    // the caller is concerned.
    std::shared_ptr<MeshData> first, second;
    auto a = cache.make(mesh_shape(cube), true, first, problem);
    auto b = cache.make(mesh_shape(cube, vec3(3.f)), true, second, problem);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->getShapeType(), SCALED_TRIANGLE_MESH_SHAPE_PROXYTYPE);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second) << "one tree for every collider of the mesh, whatever its scale";
    // The scale sits in Bullet's wrapper shape and not in the tree, which is how two sizes can
    // share one set of triangles.
    EXPECT_EQ(static_cast<btScaledBvhTriangleMeshShape&>(*b).getLocalScaling(), btVector3(3.f, 3.f, 3.f));
    EXPECT_EQ(cache.cached_meshes(), 1u);

    // Nobody uses the cube any more: its entry stays until a new mesh is built.
    a.reset();
    b.reset();
    first.reset();
    second.reset();
    EXPECT_EQ(cache.cached_meshes(), 1u);
    std::shared_ptr<MeshData> third;
    // Building the plane first drops the unused cube, so the count stays at 1 where keeping both
    // would make it 2.
    auto c = cache.make(mesh_shape(plane), true, third, problem);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(cache.cached_meshes(), 1u) << "the cube's entry was swept";

    // A mesh in use is never rebuilt, and the hull of a mesh does not touch the cache.
    std::shared_ptr<MeshData> again;
    // The data held in third still keeps the plane in use, so the same pointer must come back.
    auto d = cache.make(mesh_shape(plane), true, again, problem);
    EXPECT_EQ(again, third);
    std::shared_ptr<MeshData> none;
    // The cube's triangles were swept above, and asking for its hull must not bring them back.
    auto hull = cache.make(mesh_shape(cube), false, none, problem);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(cache.cached_meshes(), 1u);
}

// A null shape has two meanings, told apart by the problem: none when there was nothing to build,
// as with no mesh or no vertices, and a named reason when there was data that could not be used.
TEST(ShapeCache, MeshesThatBuildNothingSayWhy) {
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        std::shared_ptr<const Mesh> mesh;
        bool concave;
        ShapeProblem problem;
    };
    const std::vector<Case> cases = {
        {"no mesh", nullptr, true, ShapeProblem::none},
        {"no vertices", triangles({}, {}), true, ShapeProblem::none},
        {"points on one line, as a hull", triangles({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2}), false,
         ShapeProblem::no_hull},
        {"indices past the vertices", triangles({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 7}), true,
         ShapeProblem::no_triangles},
        {"a vertex that is not a number", triangles({{0, 0, 0}, {1, nan, 0}, {0, 1, 0}}, {0, 1, 2}), true,
         ShapeProblem::no_triangles},
    };
    // One cache serves all the cases, so the count after the loop covers every failure together.
    ShapeCache cache;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::shared_ptr<MeshData> mesh;
        ShapeProblem problem = ShapeProblem::none;
        EXPECT_EQ(cache.make(mesh_shape(c.mesh), c.concave, mesh, problem), nullptr);
        EXPECT_EQ(problem, c.problem);
        EXPECT_EQ(mesh, nullptr);
    }
    EXPECT_EQ(cache.cached_meshes(), 0u) << "nothing that failed is kept";
}

TEST(ShapeCache, ARetiredShapeLivesUntilTheSyncEnds) {
    ShapeCache cache;
    std::shared_ptr<MeshData> mesh;
    ShapeProblem problem = ShapeProblem::none;
    auto shape = cache.make(box(vec3(1.f)), false, mesh, problem);
    // A bare pointer, valid just as long as the cache holds the retired shape; it is not used
    // after release_retired.
    const btCollisionShape* kept = shape.get();
    cache.retire(std::move(shape));
    // Retiring null is allowed and adds nothing, so the count below is 1.
    cache.retire(nullptr);
    EXPECT_EQ(cache.retired(), 1u);
    EXPECT_EQ(kept->getShapeType(), BOX_SHAPE_PROXYTYPE) << "still there for a body that points at it";
    cache.release_retired();
    EXPECT_EQ(cache.retired(), 0u);
}

// Two comparisons with different reach: key_of leaves the position out, so equal keys mean the
// built shape can stay, while same_shape also notices a move.
TEST(ShapeCache, KeysTellANewShapeFromAMovedOne) {
    ColliderShape a = box(vec3(1.f));
    ColliderShape moved = a;
    moved.position = {5.f, 0.f, 0.f};
    ColliderShape bigger = a;
    bigger.half_extents = vec3(2.f);
    EXPECT_EQ(key_of(a, false), key_of(moved, false)) << "a move keeps the shape";
    EXPECT_FALSE(same_shape(a, moved));
    EXPECT_FALSE(key_of(a, false) == key_of(bigger, false));
    const ColliderShape m = mesh_shape(make_primitive_mesh("cube"));
    // The mesh is the same in both; the concave flag alone must make the keys differ.
    EXPECT_FALSE(key_of(m, true) == key_of(m, false)) << "triangles or hull";
    // The volume comes from full edges: 2 * 4 * 6 = 48.
    EXPECT_NEAR(volume_of(box({1.f, 2.f, 3.f})), 48.f, 1e-4f);
}

} // namespace
