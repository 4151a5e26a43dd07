#include "platform/render/bounds.h"

#include <cmath>

namespace engine {

Aabb transform_box(const Aabb& local, const glm::mat4& m) {
    if (local.empty()) return local;
    const vec3 centre = vec3(m * vec4(local.centre, 1.f));
    // Each world half extent is the sum of the local ones along the turned axes.
    vec3 extent(0.f);
    for (int axis = 0; axis < 3; ++axis)
        for (int k = 0; k < 3; ++k) extent[axis] += std::abs(m[k][axis]) * local.extent[k];
    return {centre, extent};
}

Frustum::Frustum(const glm::mat4& vp) {
    // Rows of the matrix (glm stores columns).
    vec4 row[4];
    for (int i = 0; i < 4; ++i) row[i] = vec4(vp[0][i], vp[1][i], vp[2][i], vp[3][i]);
    planes_ = {row[3] + row[0], row[3] - row[0], row[3] + row[1],
               row[3] - row[1], row[3] + row[2], row[3] - row[2]};
    for (vec4& p : planes_) {
        const float len = glm::length(vec3(p));
        if (len > 0.f) p /= len;
    }
}

bool Frustum::intersects(const Aabb& box) const {
    if (box.empty()) return false;
    for (const vec4& p : planes_) {
        const vec3 n(p);
        const float distance = glm::dot(n, box.centre) + p.w;
        const float reach = glm::dot(glm::abs(n), box.extent);
        if (distance + reach < 0.f) return false;
    }
    return true;
}

} // namespace engine
