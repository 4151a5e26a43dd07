#pragma once
// What the physics backend's files share: the float build of Bullet,
// conversions between our math and Bullet's, pose comparisons, and which
// kinds of collision object may meet at all.
#include <cmath>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"

// The float build of Bullet (pkg-config `bullet`); the double build links
// without complaint and then corrupts memory.
static_assert(sizeof(btScalar) == sizeof(float), "platform/physics needs the float build of Bullet");
static_assert(sizeof(engine::vec3) == 3 * sizeof(float), "mesh vertices are handed to Bullet as packed floats");

namespace engine::physics_internal {

inline constexpr float friction = 0.6f;
inline constexpr float min_mass = 1e-3f;
inline constexpr float touch_distance = 1e-3f; // metres: nearer than this counts as touching

inline btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(quat q) { return {q.x, q.y, q.z, q.w}; }
inline quat gl(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform pose(vec3 p, quat q) { return btTransform(bt(glm::normalize(q)), bt(p)); }

inline bool same_pose(const btTransform& a, const btTransform& b) {
    const btVector3 d = a.getOrigin() - b.getOrigin();
    const float scale = 1.f + a.getOrigin().length();
    if (d.length2() > 1e-10f * scale * scale) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-7f;
}

// A collider's place on its body, unchanged but for rounding (0.1 mm, 0.2 degrees).
inline bool same_place(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-6f;
}

inline bool moved(vec3 a, vec3 b) {
    const float scale = 1.f + glm::length(a);
    const vec3 d = a - b;
    return glm::dot(d, d) > 1e-10f * scale * scale;
}

inline bool turned(quat a, quat b) { return std::abs(glm::dot(a, b)) < 1.f - 1e-7f; }

inline bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

inline vec3 safe_normal(vec3 n) {
    const float len = glm::length(n);
    return len > 1e-12f ? n / len : vec3_up;
}

// ---- collision groups ----------------------------------------------------------
// Which kinds of collision object may touch at all. Dynamic bodies meet
// everything; static geometry never meets static geometry (or static
// triggers, or characters, which sweep against it themselves).
enum Group : int {
    g_static = 1,
    g_kinematic = 2,
    g_dynamic = 4,
    g_trigger_static = 8,
    g_trigger_body = 16,
    g_character = 32,
};
inline constexpr int all_groups[] = {g_static, g_kinematic, g_dynamic, g_trigger_static, g_trigger_body, g_character};

inline bool groups_meet(int a, int b) {
    const auto either = [&](int g) { return a == g || b == g; };
    const auto both = [&](int g, int h) { return (a == g && b == h) || (a == h && b == g); };
    if (either(g_dynamic) || either(g_trigger_body)) return true;
    if (either(g_kinematic)) return true;
    return both(g_character, g_trigger_static);
}

inline int mask_of(int group) {
    int m = 0;
    for (int g : all_groups)
        if (groups_meet(group, g)) m |= g;
    return m;
}

} // namespace engine::physics_internal
