#pragma once
// A mesh collider: the triangles of a Mesh asset, scaled with the object.
// Non-convex meshes are for static and kinematic geometry; on a moving
// (non-kinematic) rigid body the convex hull is used instead, with a warning.
// Ray casts see only the outward faces of a non-convex mesh.
#include "platform/core/assets.h"
#include "platform/physics/collider.h"
#include "platform/render/mesh.h"

namespace engine {

class MeshCollider : public Collider {
public:
    Watched<AssetRef<Mesh>> mesh;
    Watched<bool> convex = false;

    ColliderShape world_shape() const override;
    void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const override;
};

} // namespace engine
