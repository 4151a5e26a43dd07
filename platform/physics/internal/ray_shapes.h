#pragma once
// Exact ray tests against the simple shapes, each in the shape's own frame
// (centred on the origin, capsules along one axis). Pure functions: the
// world's ray queries use them for boxes, spheres and capsules, because a
// convex cast rounds box corners off by the collision margin.
//
// Directions are unit length; `t` is the distance along the ray to the hit
// (metres), `n` the outward unit normal there. A ray that starts inside a
// shape does not hit it (the eye ray leaves the player's own capsule).
#include "platform/core/math.h"

namespace engine {

// First crossing of the sphere's surface at t >= 0; false when the ray
// misses it or starts inside it.
bool ray_sphere(vec3 origin, vec3 d, vec3 centre, float radius, float& t);

bool ray_box(vec3 half_extents, vec3 origin, vec3 d, float max_t, float& t, vec3& n);
bool ray_sphere(float radius, vec3 origin, vec3 d, float max_t, float& t, vec3& n);
// `half_height` is half the straight part (the end spheres' centres sit at
// +-half_height on `up_axis`, 0 = x, 1 = y, 2 = z).
bool ray_capsule(float radius, float half_height, int up_axis, vec3 origin, vec3 d, float max_t, float& t, vec3& n);

// Whether a point lies inside (or on) the shape.
bool inside_box(vec3 half_extents, vec3 p);
bool inside_sphere(float radius, vec3 p);
bool inside_capsule(float radius, float half_height, int up_axis, vec3 p);

// Narrows [t_in, t_out] to the part of the ray inside the axis-aligned box
// [lo, hi]; false when nothing is left. A ray parallel to a slab (|d| below
// 1e-12 on that axis) keeps its span only when it starts between the slab's
// faces.
bool clip_ray_to_box(vec3 lo, vec3 hi, vec3 origin, vec3 d, float& t_in, float& t_out);

} // namespace engine
