/*
 * Builds a world-space capsule from local fields and object scale; the triangle output is made
 * from that same shape.
 */
#include "platform/physics/capsule_collider.h"

#include <algorithm>
#include <cmath>

#include "platform/core/game_object.h"

namespace engine {

ColliderShape CapsuleCollider::world_shape() const {
    ColliderShape s;
    vec3 scale;
    world_frame(s.position, s.rotation, scale);
    scale = glm::abs(scale);
    // Keeps the scale index valid: a direction of 7 acts as 2.
    const int axis = std::clamp(direction.get(), 0, 2);
    s.kind = ColliderShapeKind::capsule;
    s.axis = axis;
    s.radius = std::abs(radius) * std::max(scale[(axis + 1) % 3], scale[(axis + 2) % 3]);
    // Never shorter than its two caps: radius 0.5 and height 2 at scale (3, 1, 1) give radius 1.5
    // and height 3, a sphere.
    s.height = std::max(std::abs(height) * scale[axis], 2.f * s.radius);
    return s;
}

void CapsuleCollider::world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const {
    shape_triangles(world_shape(), vertices, indices);
}

ENGINE_COMPONENT(CapsuleCollider, "CapsuleCollider") {
    t.base<Collider>();
    t.field("radius", &CapsuleCollider::radius);
    t.field("height", &CapsuleCollider::height);
    t.field("direction", &CapsuleCollider::direction);
}

} // namespace engine
