/*
 * Builds the sphere's world-space shape from the object's frame, and derives its triangles from
 * that same shape so the two agree.
 */
#include "platform/physics/sphere_collider.h"

#include <cmath>

#include "platform/core/game_object.h"

namespace engine {

ColliderShape SphereCollider::world_shape() const {
    ColliderShape s;
    vec3 scale;
    world_frame(s.position, s.rotation, scale);
    s.kind = ColliderShapeKind::sphere;
    // Radius 0.5 with a largest scale of 3 gives 1.5.
    s.radius = std::abs(radius) * max_abs_component(scale);
    return s;
}

void SphereCollider::world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const {
    shape_triangles(world_shape(), vertices, indices);
}

ENGINE_COMPONENT(SphereCollider, "SphereCollider") {
    t.base<Collider>();
    t.field("radius", &SphereCollider::radius);
}

} // namespace engine
