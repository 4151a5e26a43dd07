#pragma once
// Boxes and view volumes for culling: an axis-aligned box as centre and half
// extents, and the six planes of a camera's (or the sun's) view volume taken
// from its view-projection matrix. Pure math, no GL.
#include <array>

#include "platform/core/math.h"

namespace engine {

struct Aabb {
    vec3 centre{0.f};
    vec3 extent{-1.f}; // half size per axis; negative: empty (contains nothing)

    bool empty() const { return extent.x < 0.f || extent.y < 0.f || extent.z < 0.f; }
    static Aabb from_min_max(vec3 lo, vec3 hi) { return {(lo + hi) * 0.5f, (hi - lo) * 0.5f}; }
};

// The box around `local` once `m` has moved, turned and scaled it (it can
// only grow under rotation: a box stays a box).
Aabb transform_box(const Aabb& local, const glm::mat4& m);

class Frustum {
public:
    // From a view-projection matrix with clip depth -w..w (OpenGL's).
    explicit Frustum(const glm::mat4& view_proj);

    // False only when the box is wholly outside one of the planes; a box
    // near a corner may pass without being seen, which costs a draw, never a
    // missing object. Empty boxes are outside.
    bool intersects(const Aabb& box) const;

private:
    std::array<vec4, 6> planes_; // xyz inward normal, w offset
};

} // namespace engine
