#include "platform/core/math.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {
constexpr float deg = 3.14159265358979323846f / 180.f;
}

float wrap_degrees(float d) {
    float r = std::fmod(d, 360.f);
    if (r < 0.f) r += 360.f;
    // fmod of a tiny negative number can round up to exactly 360.
    if (r >= 360.f) r = 0.f;
    return r;
}

quat quat_from_euler(vec3 e) {
    const quat qx = glm::angleAxis(e.x * deg, vec3_right);
    const quat qy = glm::angleAxis(e.y * deg, vec3_up);
    const quat qz = glm::angleAxis(e.z * deg, vec3_forward);
    return glm::normalize(qy * qx * qz);
}

vec3 euler_from_quat(quat q) {
    // R = Ry * Rx * Rz; glm matrices are column-major: m[col][row]. Worked in
    // double: near straight up or down yaw and roll come from tiny entries.
    const glm::dmat3 m = glm::mat3_cast(glm::normalize(glm::dquat(q)));
    // sin(pitch) = -R12; cos(pitch) = |(R02, R22)|. atan2 of the two keeps
    // the pitch exact near +-90, where asin would lose it.
    const double sx = -m[2][1];
    const double cx = std::sqrt(m[2][0] * m[2][0] + m[2][2] * m[2][2]);
    const double x = std::atan2(sx, cx);
    double y, z;
    if (cx > 1e-12) {
        y = std::atan2(m[2][0], m[2][2]);
        z = std::atan2(m[0][1], m[1][1]);
    } else {
        // Looking straight up or down: yaw and roll turn about the same axis.
        y = std::atan2((sx > 0 ? 1.0 : -1.0) * m[1][0], m[0][0]);
        z = 0.0;
    }
    constexpr double to_deg = 180.0 / 3.14159265358979323846;
    return {wrap_degrees(static_cast<float>(x * to_deg)), wrap_degrees(static_cast<float>(y * to_deg)),
            wrap_degrees(static_cast<float>(z * to_deg))};
}

quat quat_look_rotation(vec3 forward, vec3 up) {
    if (glm::dot(forward, forward) < 1e-12f) return quat_identity;
    const vec3 f = glm::normalize(forward);
    vec3 r = glm::cross(up, f);
    if (glm::dot(r, r) < 1e-12f) {
        // Forward is parallel to up: pick any right axis.
        r = glm::cross(std::abs(f.y) < 0.9f ? vec3_up : vec3_right, f);
    }
    r = glm::normalize(r);
    const vec3 u = glm::cross(f, r);
    return glm::normalize(glm::quat_cast(glm::mat3(r, u, f)));
}

float clamp01(float v) { return std::clamp(v, 0.f, 1.f); }

float move_towards(float current, float target, float max_delta) {
    if (std::abs(target - current) <= max_delta) return target;
    return current + (target > current ? max_delta : -max_delta);
}

vec3 lerp(vec3 a, vec3 b, float t) { return a + (b - a) * t; }

} // namespace engine
