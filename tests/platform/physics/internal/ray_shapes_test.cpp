// The exact ray tests on their own: no world, no Bullet.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "platform/physics/internal/ray_shapes.h"

namespace {

using namespace engine;

// Used as the largest distance when a case sets no limit, so the tests must also work with an
// infinite range.
constexpr float inf = std::numeric_limits<float>::infinity();

enum class Shape { box, sphere, capsule_y, capsule_x };

// One ray and what it must give. For a miss, t and normal keep their defaults and are not looked
// at.
struct RayCase {
    const char* what;
    Shape shape;
    vec3 origin, dir;
    float max_t;
    bool hits;
    float t = 0.f;
    vec3 normal{0.f};
};

// Box: half extents (1, 2, 3). Sphere: radius 1. Capsules: radius 0.5,
// straight part 2 (end centres at +-1).
bool cast(const RayCase& c, float& t, vec3& n) {
    // Normalizing here makes t a distance in world units and lets a case write its direction as
    // plainly as (1, 1, 0).
    const vec3 d = glm::normalize(c.dir);
    switch (c.shape) {
    case Shape::box: return ray_box({1.f, 2.f, 3.f}, c.origin, d, c.max_t, t, n);
    case Shape::sphere: return ray_sphere(1.f, c.origin, d, c.max_t, t, n);
    // The arguments are the radius, half the straight part and the index of the long axis, 1 for y
    // and 0 for x. The tip of a cap is therefore 1 + 0.5 = 1.5 from the centre.
    case Shape::capsule_y: return ray_capsule(0.5f, 1.f, 1, c.origin, d, c.max_t, t, n);
    case Shape::capsule_x: return ray_capsule(0.5f, 1.f, 0, c.origin, d, c.max_t, t, n);
    }
    // Each listed shape returns from the switch; this gives the function a result on the path
    // after it.
    return false;
}

// Fixes the contract of the three ray tests: they report the first surface entered from outside,
// within max_t. A start inside the shape is a miss, not a hit at zero or at the far side.
TEST(RayShapes, HitsDistancesAndNormals) {
    // The diagonal ray enters the box's y range after 0.5 on each axis and its x range after 1, so
    // the later entry decides: the x face, at the square root of 2. Off centre at x = 0.6 the
    // sphere's surface is at z = -0.8, so t = 3 - 0.8 = 2.2. At y = 1.3 the capsule's ray passes
    // 0.3 above the cap's centre and meets it at x = 0.4, since 0.3 and 0.4 make 0.5; the normal
    // is (0.4, 0.3) / 0.5 = (0.8, 0.6).
    const std::vector<RayCase> cases = {
        {"box face x", Shape::box, {-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, inf, true, 4.f, {-1.f, 0.f, 0.f}},
        {"box face y from above", Shape::box, {0.f, 9.f, 0.f}, {0.f, -1.f, 0.f}, inf, true, 7.f, {0.f, 1.f, 0.f}},
        {"box face z from behind", Shape::box, {0.f, 0.f, -4.f}, {0.f, 0.f, 1.f}, inf, true, 1.f, {0.f, 0.f, -1.f}},
        // A sharp corner: the ray just inside the edge still meets the face.
        {"box corner grazed", Shape::box, {-5.f, 1.999f, 2.999f}, {1.f, 0.f, 0.f}, inf, true, 4.f, {-1.f, 0.f, 0.f}},
        {"box diagonal", Shape::box, {-2.f, -2.5f, 0.f}, {1.f, 1.f, 0.f}, inf, true, std::sqrt(2.f), {-1.f, 0.f, 0.f}},
        {"box parallel outside slab", Shape::box, {-5.f, 2.5f, 0.f}, {1.f, 0.f, 0.f}, inf, false},
        {"box pointing away", Shape::box, {-5.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, inf, false},
        {"box beyond max", Shape::box, {-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 3.9f, false},
        {"box from inside", Shape::box, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, inf, false},
        {"sphere front", Shape::sphere, {0.f, 0.f, -3.f}, {0.f, 0.f, 1.f}, inf, true, 2.f, {0.f, 0.f, -1.f}},
        {"sphere off centre", Shape::sphere, {0.6f, 0.f, -3.f}, {0.f, 0.f, 1.f}, inf, true, 2.2f, {0.6f, 0.f, -0.8f}},
        {"sphere just missed", Shape::sphere, {1.01f, 0.f, -3.f}, {0.f, 0.f, 1.f}, inf, false},
        {"sphere behind", Shape::sphere, {0.f, 0.f, 3.f}, {0.f, 0.f, 1.f}, inf, false},
        {"sphere from inside", Shape::sphere, {0.f, 0.f, 0.5f}, {0.f, 0.f, 1.f}, inf, false},
        {"sphere beyond max", Shape::sphere, {0.f, 0.f, -3.f}, {0.f, 0.f, 1.f}, 1.5f, false},
        {"capsule side", Shape::capsule_y, {3.f, 0.5f, 0.f}, {-1.f, 0.f, 0.f}, inf, true, 2.5f, {1.f, 0.f, 0.f}},
        {"capsule top cap", Shape::capsule_y, {0.f, 5.f, 0.f}, {0.f, -1.f, 0.f}, inf, true, 3.5f, {0.f, 1.f, 0.f}},
        {"capsule bottom cap", Shape::capsule_y, {0.f, -4.f, 0.f}, {0.f, 1.f, 0.f}, inf, true, 2.5f, {0.f, -1.f, 0.f}},
        // Beside the straight part's end, the rounded cap is what is met.
        {"capsule side past the end", Shape::capsule_y, {3.f, 1.3f, 0.f}, {-1.f, 0.f, 0.f}, inf, true,
         3.f - 0.4f, {0.8f, 0.6f, 0.f}},
        {"capsule over the cap", Shape::capsule_y, {3.f, 1.6f, 0.f}, {-1.f, 0.f, 0.f}, inf, false},
        {"capsule along x, end", Shape::capsule_x, {4.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, inf, true, 2.5f, {1.f, 0.f, 0.f}},
        {"capsule along x, side", Shape::capsule_x, {0.5f, 3.f, 0.f}, {0.f, -1.f, 0.f}, inf, true, 2.5f, {0.f, 1.f, 0.f}},
        {"capsule beyond max", Shape::capsule_y, {3.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, 2.f, false},
        {"capsule from inside", Shape::capsule_y, {0.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, inf, false},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Neither start value can pass for a result: expected distances are positive and normals
        // have length 1, so a hit that leaves an output unwritten fails below.
        float t = -1.f;
        vec3 n(0.f);
        ASSERT_EQ(cast(c, t, n), c.hits);
        if (!c.hits) continue;
        EXPECT_NEAR(t, c.t, 1e-4f);
        // The length of the difference checks the normal's direction and its unit length at once.
        EXPECT_NEAR(glm::length(n - c.normal), 0.f, 1e-4f) << n.x << " " << n.y << " " << n.z;
    }
}

// The containment tests use the same shape sizes as the ray tests, with points close to the
// surface on both sides.
TEST(RayShapes, PointsInside) {
    struct Case {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each one fixes
        // the shape's sizes, leaving the point as the sole argument.
        bool (*test)(vec3);
        vec3 p;
        bool inside;
    };
    // A point on the box's face counts as inside. For the sphere, 3 * 0.25 = 0.75 is under the
    // squared radius 1, while 3 * 0.36 = 1.08 is over it. Past the cap, (0.3, 0.45) from the cap's
    // centre is about 0.54 long, more than the radius 0.5.
    const std::vector<Case> cases = {
        {"box centre", [](vec3 p) { return inside_box({1.f, 2.f, 3.f}, p); }, {0.f, 0.f, 0.f}, true},
        {"box on a face", [](vec3 p) { return inside_box({1.f, 2.f, 3.f}, p); }, {1.f, 0.f, 0.f}, true},
        {"box out on z", [](vec3 p) { return inside_box({1.f, 2.f, 3.f}, p); }, {0.f, 0.f, -3.1f}, false},
        {"sphere in", [](vec3 p) { return inside_sphere(1.f, p); }, {0.5f, 0.5f, 0.5f}, true},
        {"sphere out", [](vec3 p) { return inside_sphere(1.f, p); }, {0.6f, 0.6f, 0.6f}, false},
        {"capsule in its cap", [](vec3 p) { return inside_capsule(0.5f, 1.f, 1, p); }, {0.f, 1.45f, 0.f}, true},
        {"capsule past its cap", [](vec3 p) { return inside_capsule(0.5f, 1.f, 1, p); }, {0.3f, 1.45f, 0.f}, false},
        {"capsule side", [](vec3 p) { return inside_capsule(0.5f, 1.f, 1, p); }, {0.45f, -0.9f, 0.f}, true},
        {"capsule along x", [](vec3 p) { return inside_capsule(0.5f, 1.f, 0, p); }, {1.4f, 0.f, 0.f}, true},
        {"capsule along x, wrong axis", [](vec3 p) { return inside_capsule(0.5f, 1.f, 0, p); }, {0.f, 1.4f, 0.f},
         false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.test(c.p), c.inside) << c.what;
}

// Here the whole stretch of ray inside the box is wanted, so unlike ray_box a start inside is
// kept, with t_in at 0.
TEST(RayShapes, ClipToBox) {
    struct Case {
        const char* what;
        vec3 origin, dir;
        float max_t;
        bool kept;
        float t_in = 0.f, t_out = 0.f;
    };
    // The box [-1, 1] on every axis.
    const std::vector<Case> cases = {
        {"through", {-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, inf, true, 4.f, 6.f},
        {"from inside", {0.f, 0.f, 0.f}, {0.f, 1.f, 0.f}, inf, true, 0.f, 1.f},
        {"stops short", {-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 3.f, false},
        {"ends inside", {-5.f, 0.f, 0.f}, {1.f, 0.f, 0.f}, 5.f, true, 4.f, 5.f},
        {"parallel outside", {-5.f, 2.f, 0.f}, {1.f, 0.f, 0.f}, inf, false},
        {"pointing away", {-5.f, 0.f, 0.f}, {-1.f, 0.f, 0.f}, inf, false},
        {"misses diagonally", {-5.f, 3.f, 0.f}, {1.f, 0.1f, 0.f}, inf, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Both values go in as the allowed range and come out narrowed, so they are set afresh for
        // each case. With max_t 5 the ray through x = -5 gives 4 to 5, because the limit comes
        // before the box's far side at 6; with max_t 3 the range ends before the box begins and
        // nothing is kept.
        float t_in = 0.f, t_out = c.max_t;
        ASSERT_EQ(clip_ray_to_box(vec3(-1.f), vec3(1.f), c.origin, glm::normalize(c.dir), t_in, t_out), c.kept);
        if (!c.kept) continue;
        EXPECT_NEAR(t_in, c.t_in, 1e-4f);
        EXPECT_NEAR(t_out, c.t_out, 1e-4f);
    }
}

} // namespace
