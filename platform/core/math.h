#pragma once
// Vector types and the rotation conventions the whole game shares.
// Left-handed: +x right, +y up, +z forward. Euler angles are degrees, built
// about z, then x, then y (roll, pitch, yaw); a positive pitch looks down.
#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

using vec2 = glm::vec2;
using vec3 = glm::vec3;
using vec4 = glm::vec4;
using quat = glm::quat;
using color = glm::vec4; // r, g, b, a in [0, 1]

inline constexpr vec3 vec3_forward{0.f, 0.f, 1.f};
inline constexpr vec3 vec3_up{0.f, 1.f, 0.f};
inline constexpr vec3 vec3_right{1.f, 0.f, 0.f};
inline const quat quat_identity{1.f, 0.f, 0.f, 0.f};

// Rotation from Euler angles in degrees (x = pitch, y = yaw, z = roll).
quat quat_from_euler(vec3 degrees);
// Euler angles in degrees of a rotation, each in [0, 360).
vec3 euler_from_quat(quat q);
// Rotation whose forward is `forward` and whose up is as close to `up` as it can be.
quat quat_look_rotation(vec3 forward, vec3 up = vec3_up);
// An angle in degrees folded into [0, 360).
float wrap_degrees(float degrees);

float clamp01(float v);
float move_towards(float current, float target, float max_delta);
vec3 lerp(vec3 a, vec3 b, float t);

} // namespace engine
