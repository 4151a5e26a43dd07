/*
 * Keeps colliders registered with the physics world while they are enabled and answers geometric
 * questions about them. Bounds, nearest points and triangles are worked out from a ColliderShape,
 * the world-space description that world_shape() supplies, so one switch per question serves the
 * different collider kinds. Nothing is cached here: each bounds or nearest-point call builds the
 * shape again. Mesh shapes cost the most, since their bounds walk all the vertices.
 */
#include "platform/physics/collider.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"

namespace engine {

float max_abs_component(vec3 v) { return std::max({std::abs(v.x), std::abs(v.y), std::abs(v.z)}); }

Collider::~Collider() {
    // Normally gone through on_disabled; this covers an engine torn down
    // without hooks while the world still exists.
    if (world_) world_->forget(*this);
}

// Does nothing when the engine has no physics world; on_disabled and the destructor then rely on
// world_ being null.
void Collider::on_enabled() {
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) w->add(*this);
}

void Collider::on_disabled() {
    if (world_) world_->remove(*this);
}

// The offset is scaled first, then rotated, then moved. With scale 2 and no rotation, a center of
// (0, 1, 0) lands 2 above the object.
void Collider::world_frame(vec3& centre, quat& rotation, vec3& scale) const {
    const GameObject& o = game_object();
    rotation = o.rotation();
    scale = o.lossy_scale();
    // Level geometry mostly sits at the top of the tree: no matrices needed.
    if (!o.parent()) centre = o.local_position() + rotation * (scale * center.get());
    else centre = o.transform_point(center);
}

// The nearest enabled body wins, starting with the collider's own object. A disabled or dying body
// doesn't end the search, so a parent's body can take over. Null means none was found up to the
// root.
Rigidbody* Collider::attached_rigidbody() const {
    // Walks the components in place: this runs for every contact delivered.
    for (const GameObject* o = &game_object(); o; o = o->parent())
        for (const auto& c : o->components())
            if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && !rb->being_destroyed() && rb->enabled()) return rb;
    return nullptr;
}

namespace {

// A capsule's two inner points (the centres of its end spheres).
void capsule_segment(const ColliderShape& s, vec3& a, vec3& b) {
    vec3 axis(0.f);
    axis[std::clamp(s.axis, 0, 2)] = 1.f;
    // Height 2 and radius 0.5 put the end centres 0.5 either side of the middle. A height below
    // the diameter gives 0, and the capsule becomes a sphere.
    const float half = std::max(0.f, s.height * 0.5f - s.radius);
    const vec3 d = s.rotation * (axis * half);
    a = s.position - d;
    b = s.position + d;
}

vec3 closest_on_segment(vec3 a, vec3 b, vec3 p) {
    const vec3 ab = b - a;
    const float len2 = glm::dot(ab, ab);
    // Both ends coincide when a capsule has shrunk to a sphere; dividing by the squared length
    // would then give NaN.
    if (len2 <= 1e-12f) return a;
    return a + ab * std::clamp(glm::dot(p - a, ab) / len2, 0.f, 1.f);
}

// Local bounds of a mesh shape in its own (scaled) axes.
void mesh_local_bounds(const ColliderShape& s, vec3& lo, vec3& hi) {
    lo = hi = vec3(0.f);
    if (!s.mesh || s.mesh->vertices.empty()) return;
    // Starting from a real vertex keeps the origin out of the bounds of a mesh that lies away from
    // it. Scaling before the comparison keeps lo below hi under negative scales too.
    lo = hi = s.mesh->vertices[0] * s.scale;
    for (const vec3& v : s.mesh->vertices) {
        lo = glm::min(lo, v * s.scale);
        hi = glm::max(hi, v * s.scale);
    }
}

void box_bounds(vec3 centre, quat rotation, vec3 half, vec3& min, vec3& max) {
    const glm::mat3 r = glm::mat3_cast(rotation);
    vec3 extent(0.f);
    // Each column of r is a box axis in world space, and its absolute parts add up to the reach
    // along x, y and z. A box of half size 1 turned 45 degrees about y reaches about 1.414 in x
    // and z, and 1 in y.
    for (int i = 0; i < 3; ++i) extent += glm::abs(r[i]) * half[i];
    min = centre - extent;
    max = centre + extent;
}

} // namespace

void shape_bounds(const ColliderShape& s, vec3& min, vec3& max) {
    switch (s.kind) {
    case ColliderShapeKind::box:
        box_bounds(s.position, s.rotation, s.half_extents, min, max);
        return;
    case ColliderShapeKind::sphere:
        min = s.position - vec3(s.radius);
        max = s.position + vec3(s.radius);
        return;
    case ColliderShapeKind::capsule: {
        vec3 a, b;
        capsule_segment(s, a, b);
        min = glm::min(a, b) - vec3(s.radius);
        max = glm::max(a, b) + vec3(s.radius);
        return;
    }
    case ColliderShapeKind::mesh: {
        vec3 lo, hi;
        mesh_local_bounds(s, lo, hi);
        // Mesh bounds need not be centred on the object: lo (0, 0, 0) and hi (2, 4, 2) give a
        // middle of (1, 2, 1), which must be rotated before it is added to the position.
        box_bounds(s.position + s.rotation * ((lo + hi) * 0.5f), s.rotation, (hi - lo) * 0.5f, min, max);
        return;
    }
    }
}

vec3 Collider::bounds_min() const {
    vec3 lo, hi;
    shape_bounds(world_shape(), lo, hi);
    return lo;
}

vec3 Collider::bounds_max() const {
    vec3 lo, hi;
    shape_bounds(world_shape(), lo, hi);
    return hi;
}

// A point already inside the shape comes back unchanged. A mesh is answered by its oriented
// bounding box, so the result may lie off its triangles.
vec3 Collider::closest_point(vec3 p) const {
    const ColliderShape s = world_shape();
    switch (s.kind) {
    case ColliderShapeKind::sphere: {
        const vec3 d = p - s.position;
        const float len = glm::length(d);
        return len <= s.radius ? p : s.position + d * (s.radius / len);
    }
    case ColliderShapeKind::capsule: {
        vec3 a, b;
        capsule_segment(s, a, b);
        const vec3 q = closest_on_segment(a, b, p);
        const vec3 d = p - q;
        const float len = glm::length(d);
        return len <= s.radius ? p : q + d * (s.radius / len);
    }
    case ColliderShapeKind::box:
    case ColliderShapeKind::mesh: {
        vec3 lo = -s.half_extents, hi = s.half_extents;
        if (s.kind == ColliderShapeKind::mesh) mesh_local_bounds(s, lo, hi);
        // Only position and rotation are undone, because lo and hi already include the scale.
        const vec3 local = glm::inverse(s.rotation) * (p - s.position);
        return s.position + s.rotation * glm::clamp(local, lo, hi);
    }
    }
    return p;
}

// Appends to both lists, so several shapes can share one pair of buffers; `base` shifts the new
// indices past the vertices already there. A shape without a mesh adds nothing.
void Collider::shape_triangles(const ColliderShape& s, std::vector<vec3>& vertices,
                               std::vector<std::uint32_t>& indices) {
    std::shared_ptr<const Mesh> source;
    vec3 scale(1.f);
    switch (s.kind) {
    case ColliderShapeKind::box:
        source = make_primitive_mesh("cube");
        scale = s.half_extents * 2.f;
        break;
    case ColliderShapeKind::sphere:
    case ColliderShapeKind::capsule:
        source = make_primitive_mesh("sphere");
        scale = vec3(s.radius * 2.f);
        break;
    case ColliderShapeKind::mesh:
        source = s.mesh;
        scale = s.scale;
        break;
    }
    if (!source) return;
    const auto base = static_cast<std::uint32_t>(vertices.size());
    const float stretch = s.kind == ColliderShapeKind::capsule ? std::max(0.f, s.height * 0.5f - s.radius) : 0.f;
    for (vec3 v : source->vertices) {
        v *= scale;
        if (s.kind == ColliderShapeKind::capsule) {
            // The sphere's upper half moves up and the lower half down; the band
            // across the equator becomes the cylinder. A cyclic swap of the
            // axes (a rotation, so the winding holds) points it along `axis`.
            v.y += v.y > -1e-4f ? stretch : -stretch;
            if (s.axis == 0) v = vec3(v.y, v.z, v.x);
            else if (s.axis == 2) v = vec3(v.z, v.x, v.y);
        }
        vertices.push_back(s.position + s.rotation * v);
    }
    // A mirroring scale turns the triangles inside out: swap two corners back.
    const bool mirrored = scale.x * scale.y * scale.z < 0.f;
    // An incomplete last triple is ignored, and a triangle that names a missing vertex is dropped
    // while the others stay.
    for (std::size_t i = 0; i + 2 < source->indices.size(); i += 3) {
        const std::uint32_t a = source->indices[i], b = source->indices[i + 1], c = source->indices[i + 2];
        if (a >= source->vertices.size() || b >= source->vertices.size() || c >= source->vertices.size()) continue;
        indices.push_back(base + a);
        indices.push_back(base + (mirrored ? c : b));
        indices.push_back(base + (mirrored ? b : c));
    }
}

ENGINE_BASE_TYPE(Collider) {
    t.field("isTrigger", &Collider::isTrigger);
    t.field("center", &Collider::center);
    t.field("walkable", &Collider::walkable);
}

} // namespace engine
