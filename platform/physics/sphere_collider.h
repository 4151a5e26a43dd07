#pragma once
// A sphere collider around `center`; the largest axis of the object's scale
// scales the radius (a sphere stays a sphere).
#include "platform/physics/collider.h"

namespace engine {

class SphereCollider : public Collider {
public:
    Watched<float> radius = 0.5f; // local units

    ColliderShape world_shape() const override;
    void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const override;
};

} // namespace engine
