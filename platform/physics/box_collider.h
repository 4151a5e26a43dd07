#pragma once
// A box collider: `size` in the object's local units around `center`.
#include "platform/physics/collider.h"

namespace engine {

class BoxCollider : public Collider {
public:
    Watched<vec3> size{vec3(1.f)}; // edge lengths, local units

    ColliderShape world_shape() const override;
    void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const override;
};

} // namespace engine
