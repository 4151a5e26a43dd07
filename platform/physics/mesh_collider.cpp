/*
 * Describes a mesh asset, placed by the object's transform, as a ColliderShape and leaves bounds
 * and triangles to the Collider helpers.
 */
#include "platform/physics/mesh_collider.h"

#include "platform/core/game_object.h"

namespace engine {

ColliderShape MeshCollider::world_shape() const {
    ColliderShape s;
    world_frame(s.position, s.rotation, s.scale);
    s.kind = ColliderShapeKind::mesh;
    // May be null: the shape then has zero-sized bounds and adds no triangles.
    s.mesh = mesh->asset;
    s.convex = convex;
    return s;
}

void MeshCollider::world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const {
    shape_triangles(world_shape(), vertices, indices);
}

ENGINE_COMPONENT(MeshCollider, "MeshCollider") {
    t.base<Collider>();
    t.field("mesh", &MeshCollider::mesh);
    t.field("convex", &MeshCollider::convex);
}

} // namespace engine
