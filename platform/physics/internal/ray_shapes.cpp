/*
 * Solves ray hits, point containment and ray clipping with closed formulas and no shared state.
 * Boxes intersect the ray's spans between opposite faces, while spheres and capsules take the
 * smaller root of a quadratic. The capsule test combines a cylinder with two end spheres and keeps
 * the nearest.
 */
#include "platform/physics/internal/ray_shapes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace engine {

// Assumes d is unit length, which makes the quadratic's leading term 1. From (0, 0, -5) along +z
// at a unit sphere on the origin, b is -5, c is 24 and t is 5 - 1 = 4. From inside, the smaller
// root is negative and the test fails.
bool ray_sphere(vec3 o, vec3 d, vec3 centre, float r, float& t) {
    const vec3 m = o - centre;
    const float b = glm::dot(m, d);
    const float c = glm::dot(m, m) - r * r;
    const float disc = b * b - c;
    if (disc < 0.f) return false;
    t = -b - std::sqrt(disc);
    return t >= 0.f;
}

// The latest entry among the axes gives the hit and its face. With half extents 1, a ray from x =
// -5 along +x enters at 4 and leaves at 6, so t is 4 and n is -x.
bool ray_box(vec3 h, vec3 o, vec3 d, float max_t, float& t, vec3& n) {
    float t_in = 0.f, t_out = max_t;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        float t0 = (-h[i] - o[i]) / d[i], t1 = (h[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        if (t0 > t_in) {
            t_in = t0;
            axis = i;
        }
        t_out = std::min(t_out, t1);
        if (t_in > t_out) return false;
    }
    // A start exactly on the face being entered also ends here, because an entry at 0 does not
    // exceed the initial t_in.
    if (axis < 0) return false; // starts inside
    t = t_in;
    n = vec3(0.f);
    n[axis] = d[axis] > 0.f ? -1.f : 1.f;
    return true;
}

bool ray_sphere(float r, vec3 o, vec3 d, float max_t, float& t, vec3& n) {
    // t may already be overwritten when this returns false.
    if (!ray_sphere(o, d, vec3(0.f), r, t) || t > max_t) return false;
    n = (o + d * t) / r;
    return true;
}

bool ray_capsule(float r, float h, int up, vec3 o, vec3 d, float max_t, float& t, vec3& n) {
    float best = std::numeric_limits<float>::infinity();
    // The side, between the end spheres.
    vec3 op = o, dp = d;
    // Dropping the component along the axis turns the side into a circle test in the remaining two
    // axes.
    op[up] = dp[up] = 0.f;
    const float qa = glm::dot(dp, dp), qb = glm::dot(op, dp), qc = glm::dot(op, op) - r * r;
    // A ray parallel to the axis cannot cross the side, so the end spheres alone decide.
    if (qa > 1e-12f) {
        const float disc = qb * qb - qa * qc;
        if (disc >= 0.f) {
            const float ts = (-qb - std::sqrt(disc)) / qa;
            if (ts >= 0.f && std::abs(o[up] + ts * d[up]) <= h) {
                best = ts;
                n = (op + dp * ts) / r;
            }
        }
    }
    // The spheres' inner halves need no special care: from outside, a ray crosses the capsule's
    // real surface before reaching them.
    for (float end : {-h, h}) {
        vec3 centre(0.f);
        centre[up] = end;
        float te;
        if (ray_sphere(o, d, centre, r, te) && te < best) {
            best = te;
            n = (o + d * te - centre) / r;
        }
    }
    // A miss leaves `best` infinite, which an endless ray's limit would let through.
    if (std::isinf(best) || !(best <= max_t)) return false;
    t = best;
    return true;
}

bool inside_box(vec3 h, vec3 p) { return std::abs(p.x) <= h.x && std::abs(p.y) <= h.y && std::abs(p.z) <= h.z; }

bool inside_sphere(float r, vec3 p) { return glm::length(p) <= r; }

bool inside_capsule(float r, float h, int up, vec3 p) {
    vec3 q(0.f); // nearest point of the inner segment
    q[up] = std::clamp(p[up], -h, h);
    return glm::length(p - q) <= r;
}

// The caller sets the starting span, which is narrowed in place. Unlike in ray_box, a start inside
// the box succeeds.
bool clip_ray_to_box(vec3 lo, vec3 hi, vec3 o, vec3 d, float& t_in, float& t_out) {
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < 1e-12f) {
            if (o[i] < lo[i] || o[i] > hi[i]) return false;
            continue;
        }
        float t0 = (lo[i] - o[i]) / d[i], t1 = (hi[i] - o[i]) / d[i];
        if (t0 > t1) std::swap(t0, t1);
        t_in = std::max(t_in, t0);
        t_out = std::min(t_out, t1);
    }
    return t_in <= t_out;
}

} // namespace engine
