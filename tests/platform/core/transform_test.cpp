// Rotation conventions and the parent/child transform.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"

namespace core_test {
namespace {

using engine::GameObject;
using engine::quat;
using engine::quat_from_euler;
using engine::vec3;

constexpr float eps = 1e-4f;

void expect_near(vec3 got, vec3 want, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, eps) << what;
    EXPECT_NEAR(got.y, want.y, eps) << what;
    EXPECT_NEAR(got.z, want.z, eps) << what;
}

// Same rotation: q and -q are one rotation.
void expect_same_rotation(quat a, quat b, const std::string& what) {
    // For unit quaternions the size of the dot product is the cosine of half the angle between
    // them. With this tolerance, rotations up to about 1.6 degrees apart still pass.
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, eps) << what;
}

// Angles are in degrees: x is pitch, y is yaw and z is roll. Forward and up are the world
// directions of the object's local +z and +y, and together they fix the whole rotation.
struct EulerCase {
    vec3 euler;
    vec3 forward;
    vec3 up;
    vec3 read_back; // each angle in [0, 360)
};

TEST(Transform, EulerConventions) {
    const float s30 = 0.5f, c30 = std::sqrt(3.f) / 2;
    const EulerCase cases[] = {
        {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 0, 0}},
        // Positive pitch looks down.
        {{30, 0, 0}, {0, -s30, c30}, {0, c30, s30}, {30, 0, 0}},
        {{-30, 0, 0}, {0, s30, c30}, {0, c30, -s30}, {330, 0, 0}},
        // Yaw 90 faces +x; yaw -90 reads back as 270.
        {{0, 90, 0}, {1, 0, 0}, {0, 1, 0}, {0, 90, 0}},
        {{0, -90, 0}, {-1, 0, 0}, {0, 1, 0}, {0, 270, 0}},
        {{0, 450, 0}, {1, 0, 0}, {0, 1, 0}, {0, 90, 0}},
        // Roll turns up toward -x: the object leans left.
        {{0, 0, 90}, {0, 0, 1}, {-1, 0, 0}, {0, 0, 90}},
        // Roll first, then pitch, then yaw: forward only sees pitch and yaw.
        {{30, 90, 45}, {c30, -s30, 0}, quat_from_euler({30, 90, 0}) * vec3(-std::sqrt(.5f), std::sqrt(.5f), 0),
         {30, 90, 45}},
        {{0, 180, 0}, {0, 0, -1}, {0, 1, 0}, {0, 180, 0}},
    };
    engine::Engine e(test_config());
    for (const EulerCase& c : cases) {
        const std::string what = "euler " + std::to_string(c.euler.x) + " " + std::to_string(c.euler.y) + " " +
                                 std::to_string(c.euler.z);
        GameObject& o = e.create_object("T");
        o.set_euler_angles(c.euler);
        expect_near(o.forward(), c.forward, what + " forward");
        expect_near(o.up(), c.up, what + " up");
        const vec3 back = o.euler_angles();
        expect_near(back, c.read_back, what + " read back");
        // The range needs its own check, since the comparison above would accept a slightly
        // negative angle, or 360 itself, within its tolerance.
        for (int i = 0; i < 3; ++i) {
            EXPECT_GE(back[i], 0.f) << what;
            EXPECT_LT(back[i], 360.f) << what;
        }
        // What is read back builds the same rotation.
        expect_same_rotation(quat_from_euler(back), o.rotation(), what + " round trip");
    }
}

TEST(Transform, EulerReadBackStaysInRangeNearTheWrap) {
    // Neighbouring floats just below 360 are about 0.00003 apart. Adding 360 to -0.000001
    // therefore rounds to exactly 360, which lies outside the half-open range, so a plain wrap is
    // not enough.
    for (float a : {-1e-6f, -0.0f, 359.99997f, 360.f, -360.f, 720.00001f})
        for (int axis = 0; axis < 3; ++axis) {
            vec3 in(0.f);
            in[axis] = a;
            const vec3 out = engine::euler_from_quat(quat_from_euler(in));
            for (int i = 0; i < 3; ++i) {
                EXPECT_GE(out[i], 0.f) << a;
                EXPECT_LT(out[i], 360.f) << a;
            }
        }
}

TEST(Transform, EulerReadBackKeepsTheOrientationNearStraightDown) {
    // At and near +-90 pitch yaw and roll turn about nearly the same axis;
    // what is read back must still aim the same way (a mouse look that reads,
    // adds and writes back the angles every frame would otherwise jump).
    for (float pitch : {90.f, -90.f, 270.f, 89.8f, 89.9f, 90.1f, -89.9f, 89.99f, 89.999f})
        for (vec3 rest : {vec3{0, 30, 0}, vec3{0, 30, 20}, vec3{0, 200, 75}}) {
            // The x of `rest` is not used; the pitch takes its place.
            const vec3 in{pitch, rest.y, rest.z};
            const quat q = quat_from_euler(in);
            const vec3 back = engine::euler_from_quat(q);
            const quat r = quat_from_euler(back);
            const std::string what = "pitch " + std::to_string(pitch) + " roll " + std::to_string(rest.z);
            // Directions are compared, not angles, because near straight up or down different yaw
            // and roll pairs give the same orientation. Forward alone would miss a wrong roll, so
            // up is compared as well.
            EXPECT_LT(glm::distance(q * vec3(0, 0, 1), r * vec3(0, 0, 1)), 1e-5f) << what;
            EXPECT_LT(glm::distance(q * vec3(0, 1, 0), r * vec3(0, 1, 0)), 1e-5f) << what;
        }
}

TEST(Transform, ChildWorldPoseFollowsItsParent) {
    engine::Engine e(test_config());
    GameObject& parent = e.create_object("P");
    parent.set_position({10, 0, 0});
    parent.set_euler_angles({0, 90, 0});
    parent.set_local_scale({2, 2, 2});
    GameObject& child = e.create_object("C", &parent);
    child.set_local_position({0, 0, 1});
    child.set_local_euler_angles({30, 0, 0});

    // Local forward of the parent is world +x; scale 2 doubles the offset.
    expect_near(child.position(), {12, 0, 0}, "child position");
    // Yaw is applied last, so the parent's yaw of 90 on top of the child's pitch of 30 is the same
    // as one rotation with both angles.
    expect_same_rotation(child.rotation(), quat_from_euler({30, 90, 0}), "child rotation");
    expect_near(child.euler_angles(), {30, 90, 0}, "child euler");
    expect_near(child.lossy_scale(), {2, 2, 2}, "child scale");

    // The world offset from the parent is (0, 4, 0). The yaw leaves y alone and the parent's scale
    // of 2 halves it, giving a local (0, 2, 0).
    child.set_position({10, 4, 0});
    expect_near(child.local_position(), {0, 2, 0}, "set world position");
    // The child now faces exactly as its parent does, so nothing is left for its local rotation.
    child.set_rotation(quat_from_euler({0, 90, 0}));
    expect_same_rotation(child.local_rotation(), engine::quat_identity, "set world rotation");
    // The local point is doubled by the inherited scale and turned to +x, which gives (2, 0, 0),
    // and is then added to the child's position (10, 4, 0).
    expect_near(child.transform_point({0, 0, 1}), {12, 4, 0}, "transform point");
    expect_near(child.inverse_transform_point({12, 4, 0}), {0, 0, 1}, "inverse transform point");
}

TEST(Transform, SetParentKeepsTheWorldPoseUnlessAskedNotTo) {
    engine::Engine e(test_config());
    GameObject& a = e.create_object("A");
    a.set_position({1, 2, 3});
    a.set_euler_angles({0, 45, 0});
    GameObject& b = e.create_object("B");
    b.set_position({5, 0, 5});
    b.set_euler_angles({10, 20, 30});
    // Taken while the object has no parent, so these are its local values as well. The last
    // reparenting below relies on that.
    const vec3 wp = b.position();
    const quat wr = b.rotation();

    b.set_parent(&a);
    expect_near(b.position(), wp, "kept position");
    expect_same_rotation(b.rotation(), wr, "kept rotation");
    EXPECT_EQ(a.child(0), &b);
    EXPECT_EQ(b.path(), "A/B");

    b.set_parent(nullptr);
    expect_near(b.position(), wp, "kept position when unparented");
    EXPECT_EQ(a.child_count(), 0u);

    // With false the local values stay and the object moves in the world. Here (5, 0, 5) is turned
    // by the parent's 45 degrees to about (7.07, 0, 0), so it lands near (8.07, 2, 3).
    b.set_parent(&a, false);
    expect_near(b.local_position(), wp, "local kept instead");
    // A cycle is refused.
    a.set_parent(&b);
    // At this point "B" is a child of "A", so the call would have closed a loop; "A" stays at the
    // top level.
    EXPECT_EQ(a.parent(), nullptr);
}

struct LookCase {
    vec3 from, target;
    vec3 forward;
};

TEST(Transform, LookAtTurnsForwardToTheTargetWithUpKeptUp) {
    engine::Engine e(test_config());
    const LookCase cases[] = {
        {{0, 0, 0}, {0, 0, 5}, {0, 0, 1}},
        {{0, 0, 0}, {3, 0, 0}, {1, 0, 0}},
        {{1, 1, 1}, {1, 1, -9}, {0, 0, -1}},
        {{0, 0, 0}, {0, -4, 4}, {0, -std::sqrt(.5f), std::sqrt(.5f)}},
        {{0, 0, 0}, {0, 10, 0}, {0, 1, 0}}, // straight up: still a valid rotation
    };
    for (const LookCase& c : cases) {
        GameObject& o = e.create_object("L");
        o.set_position(c.from);
        o.look_at(c.target);
        expect_near(o.forward(), c.forward, "look at");
        EXPECT_NEAR(glm::length(o.rotation()), 1.f, eps);
        // When looking straight up, forward runs along the vertical, so "up kept up" has no
        // meaning and roll is not defined. That case is held to the direction and to a rotation of
        // unit length.
        if (std::abs(c.forward.y) < 0.99f) {
            EXPECT_GT(o.up().y, 0.f);
            EXPECT_NEAR(o.right().y, 0.f, eps); // no roll
        }
    }
    // Looking down means a positive pitch.
    GameObject& o = e.create_object("Down");
    // The target is one unit down and one ahead of the origin, which is 45 degrees below level.
    o.look_at({0, -1, 1});
    EXPECT_NEAR(o.euler_angles().x, 45.f, 1e-3f);
}

TEST(Transform, TransformDirectionRoundTrips) {
    engine::Engine e(test_config());
    GameObject& p = e.create_object("P");
    p.set_euler_angles({20, 130, -15});
    // Scale and positions are set so that a leak would show: a direction of length 1 would come
    // out with length 3 if the parent's scale got in, and the child's offset would change it too.
    p.set_local_scale({3, 3, 3});
    GameObject& c = e.create_object("C", &p);
    c.set_local_euler_angles({-40, 10, 5});
    c.set_local_position({7, 7, 7});
    for (vec3 d : {vec3{0, 0, 1}, vec3{1, 2, 3}, vec3{-5, 0.5f, 0}}) {
        const vec3 w = c.transform_direction(d);
        EXPECT_NEAR(glm::length(w), glm::length(d), eps); // neither scale nor position
        expect_near(c.inverse_transform_direction(w), d, "direction round trip");
    }
    expect_near(c.transform_direction({0, 0, 1}), c.forward(), "forward");
}

} // namespace
} // namespace core_test
