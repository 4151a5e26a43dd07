#pragma once
// Collider: the shape of a scene object for contacts, triggers, ray casts and
// navigation. A collider follows its object's transform (scale included,
// approximately for spheres and capsules). It belongs to the rigid body on
// its own object or on the nearest ancestor; without one it is static level
// geometry. Enabled colliders of active objects are in the physics world;
// disabling or destroying one takes it out at once.
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/watched.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;
struct Mesh;

enum class ColliderShapeKind { box, sphere, capsule, mesh };

// The largest collider physics takes, m: half a box's edge, a radius, half a
// capsule's height, a mesh's scale times its farthest vertex. Beyond it the
// shape is clamped (one log line): the broad phase cannot hold bigger ones.
inline constexpr float collider_max_extent = 5'000.f;

// A collider's shape in world space: what the physics world builds and what
// bounds, triangles and closest points are computed from.
struct ColliderShape {
    ColliderShapeKind kind = ColliderShapeKind::box;
    vec3 position{0.f};          // world position of the shape's centre (the collider's `center`)
    quat rotation{1.f, 0.f, 0.f, 0.f}; // world rotation of the shape's axes
    vec3 half_extents{0.5f};     // box, metres
    float radius = 0.5f;         // sphere, capsule, metres
    float height = 2.f;          // capsule, tip to tip, metres (at least 2 * radius)
    int axis = 1;                // capsule: 0 x, 1 y, 2 z of the shape's axes
    std::shared_ptr<const Mesh> mesh; // mesh: vertices are scaled by `scale`, then rotated and moved
    vec3 scale{1.f};
    bool convex = false;         // mesh: use the convex hull of the vertices
};

template <class T>
class TypeBuilder;
class Collider;
// The fields every collider shares, described once (collider.cpp).
void describe_base_type(TypeBuilder<Collider>& t);

class Collider : public Component {
public:
    ~Collider() override;

    // ---- fields --------------------------------------------------------------
    // Watched: the physics world mirrors them.
    Watched<bool> isTrigger = false;   // reports trigger enters instead of colliding
    Watched<vec3> center{vec3(0.f)};   // shape centre in the object's local space
    bool walkable = false;  // navigation: a static collider whose top is walkable ground

    // ---- hooks ----------------------------------------------------------------
    void on_enabled() override;
    void on_disabled() override;

    // ---- queries -----------------------------------------------------------------
    // The collider's surface as world-space triangles (navigation input),
    // appended; three indices per triangle, clockwise seen from outside as
    // in Mesh.
    virtual void world_triangles(std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices) const = 0;
    virtual ColliderShape world_shape() const = 0;

    // The enabled rigid body on this object or the nearest ancestor, or null.
    Rigidbody* attached_rigidbody() const;
    // No rigid body attached.
    bool is_static() const { return attached_rigidbody() == nullptr; }
    // World axis-aligned bounds, metres.
    vec3 bounds_min() const;
    vec3 bounds_max() const;
    // The point of the collider nearest to `p` (p itself when inside). Exact
    // for boxes, spheres and capsules; meshes use their bounds in their own axes.
    vec3 closest_point(vec3 p) const;

protected:
    // World centre (the `center` field), rotation and scale of the object.
    void world_frame(vec3& centre, quat& rotation, vec3& scale) const;
    // Helpers for the shapes built from primitives.
    static void shape_triangles(const ColliderShape& s, std::vector<vec3>& vertices, std::vector<std::uint32_t>& indices);

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr; // while registered
};

// The world-space bounds of a shape description.
void shape_bounds(const ColliderShape& s, vec3& min, vec3& max);
// Largest absolute component, for shapes that only scale uniformly.
float max_abs_component(vec3 v);

} // namespace engine
