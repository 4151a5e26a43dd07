#pragma once
// A capsule collider: `height` tip to tip along the local axis `direction`;
// the scale along that axis scales the height, the larger of the other two
// scales the radius.
#include "platform/physics/collider.h"

namespace engine {

class CapsuleCollider : public Collider {
public:
    Watched<float> radius = 0.5f; // local units
    Watched<float> height = 2.f;  // local units, including both caps
    Watched<int> direction = 1;   // 0 x, 1 y, 2 z

    ColliderShape world_shape() const override;
    void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const override;
};

} // namespace engine
