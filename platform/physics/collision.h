#pragma once
// What a collision-begin hook is told about the other side of a new contact.
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Collider;
class GameObject;
class Rigidbody;

struct ContactPoint {
    vec3 point;   // world position on the other collider's surface
    vec3 normal;  // unit, the other collider's surface normal there: points toward this object
};

// Delivered to on_collision_begin, once when a pair of colliders starts touching.
struct Collision {
    Collider* collider = nullptr;      // the other collider
    GameObject* game_object = nullptr; // the other collider's object
    Rigidbody* rigidbody = nullptr;    // the other's body (null for a static collider)
    // Velocity of the other side minus this side's, m/s, as they met (before
    // the step resolved the contact); its length is the impact speed.
    vec3 relative_velocity{0.f};
    std::vector<ContactPoint> contacts; // at least one
};

} // namespace engine
