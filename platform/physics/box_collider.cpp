/*
 * Turns the box's local size and the object's world frame into a world-space shape, which also
 * feeds the triangle output.
 */
#include "platform/physics/box_collider.h"

#include "platform/core/game_object.h"

namespace engine {

ColliderShape BoxCollider::world_shape() const {
    ColliderShape s;
    vec3 scale;
    world_frame(s.position, s.rotation, scale);
    s.kind = ColliderShapeKind::box;
    // A mirroring scale must not give negative extents: size 2 at scale -3 gives 3.
    s.half_extents = glm::abs(size.get() * scale) * 0.5f;
    return s;
}

void BoxCollider::world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const {
    shape_triangles(world_shape(), vertices, indices);
}

ENGINE_COMPONENT(BoxCollider, "BoxCollider") {
    t.base<Collider>();
    t.field("size", &BoxCollider::size);
}

} // namespace engine
