#pragma once
// BodyMirror: the physics world's entries for the colliders, rigid bodies
// and hinge joints registered with it, what it last gave Bullet of each, and
// how they belong together (a collider to the body it is part of or rides).
// Adding, finding and removing an entry are constant time (a removed
// entry's place goes to the last one), so unloading a big scene is linear.
// Collider ids are never reused: pairs keyed by them cannot outlive a collider.
// Erased entries are kept and handed out again, fresh, by the next add.
//
// FieldSnapshot: the mirrored components' fields as an idle world last saw
// them, compared when its field clock says something was written.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include <btBulletDynamicsCommon.h>

#include "platform/core/math.h"
#include "platform/physics/collider.h"
#include "platform/physics/internal/shape_cache.h"

namespace engine {
class GameObject;
class Rigidbody;
class HingeJoint;
} // namespace engine

namespace engine::physics_internal {

struct BodyEntry;

// What a Bullet object's user pointer points at: a collider's or a body's entry.
struct Proxy {
    bool is_body = false;
};

struct ColliderEntry : Proxy {
    // What a step's sync reads of a collider that did not move and was not
    // changed, together at the front, so such a look costs one line here and
    // its object's stamp.
    bool has_key = false;
    bool in_world = false;
    int group = 0;
    std::uint64_t seen_stamp = 0; // the object's transform stamp at the last sync
    const GameObject* game_object = nullptr; // the collider's object (it never changes)
    Collider* collider = nullptr;
    std::uint64_t id = 0; // unique for the world's lifetime
    bool character = false;
    bool trigger = false;
    bool concave = false;
    std::size_t slot = 0;

    ShapeKey key;
    std::unique_ptr<btCollisionShape> shape; // null when the collider has nothing to collide with
    std::shared_ptr<MeshData> mesh;
    ColliderShape desc;
    btTransform frame = btTransform::getIdentity(); // world pose of the shape

    BodyEntry* owner = nullptr; // the body it belongs to, if any
    BodyEntry* member = nullptr; // ... when it is part of that body's compound
    int child_index = -1;
    btTransform child_local = btTransform::getIdentity();

    std::unique_ptr<btCollisionObject> object; // standalone: static, trigger, character, concave part
    bool warned_convex = false;
    bool warned_broken = false;
    bool warned_size = false;
    ColliderShape seen_shape; // world_shape() at the last sync, before limits
    vec3 placed_position{0.f}; // the pose the standalone object was last given
    quat placed_rotation{1.f, 0.f, 0.f, 0.f};
    bool seen_trigger = false;
};

struct BodyEntry : Proxy {
    Rigidbody* rb = nullptr;
    std::size_t slot = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderEntry*> children; // members, in registration order
    std::vector<ColliderEntry*> in_compound; // by compound child index
    bool direct = false; // the one collider's shape stands for the body, no compound
    bool dirty = true;
    bool in_world = false;
    bool kinematic = false;
    float mass = 1.f;
    vec3 com{0.f}; // centre of mass in the object's rotated frame, metres
    vec3 written_pos{0.f};
    quat written_rot{1.f, 0.f, 0.f, 0.f};
    vec3 written_vel{0.f};
    vec3 written_ang{0.f};
    vec3 impact_velocity{0.f};
    int depth = 0;
    bool written_this_step = false; // moved by the last step, written back to its object
    std::vector<ColliderEntry*> owned; // every collider whose owner this is (members and riders)
    std::uint64_t seen_stamp = 0; // the object's transform stamp when last synced or written
    // Settings as last given to Bullet.
    float drag = -1.f, angular_drag = -1.f;
    bool use_gravity = false;
    vec3 gravity{0.f};
};

struct JointEntry {
    HingeJoint* joint = nullptr;
    std::unique_ptr<btHingeConstraint> constraint;
    BodyEntry* a = nullptr;
    BodyEntry* b = nullptr;
};

inline Proxy* proxy_of(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

class BodyMirror {
public:
    using Colliders = std::vector<std::unique_ptr<ColliderEntry>>;
    using Bodies = std::vector<std::unique_ptr<BodyEntry>>;
    using Joints = std::vector<std::unique_ptr<JointEntry>>;

    // ---- colliders ------------------------------------------------------------------
    // A new entry with a new id and its standalone object (user pointer set);
    // null when the collider has one already.
    ColliderEntry* add(Collider& c);
    ColliderEntry* find(const Collider& c) const;
    // Frees the entry (and its shape): nothing may refer to it any more.
    void erase(ColliderEntry& e);
    const Colliders& colliders() const { return colliders_; }

    // ---- bodies -----------------------------------------------------------------------
    BodyEntry* add(Rigidbody& rb);
    BodyEntry* find(const Rigidbody& rb) const;
    // The body's colliders must have let go of it first (see set_owner).
    void erase(BodyEntry& b);
    const Bodies& bodies() const { return bodies_; }

    // ---- joints -------------------------------------------------------------------------
    JointEntry* add(HingeJoint& j);
    JointEntry* find(const HingeJoint& j) const;
    void erase(JointEntry& j); // keeps the others' order
    const Joints& joints() const { return joints_; }

    // ---- belonging ------------------------------------------------------------------------
    // Makes `owner` (or none) the body the collider belongs to, keeping the
    // bodies' lists of what they own.
    static void set_owner(ColliderEntry& e, BodyEntry* owner);
    // The bodies, parents before children (by their objects' depth now; a
    // stable sort, so equal depths keep their order), so each child is written
    // back against its parent's new pose. Reused: allocates only when bodies
    // came or went.
    const std::vector<BodyEntry*>& by_depth();

    // The collider a Bullet object (and, for a body, the compound child) stands for.
    static ColliderEntry* resolve(const btCollisionObject* o, int child_index);
    static const GameObject* object_of(const Proxy* p);
    static const BodyEntry* owner_of(const Proxy* p);
    // Whether two objects may meet at all: not parts of one body, not bodies
    // whose objects are ancestor and descendant (the bones of a ragdoll), not
    // two bodiless colliders of one object tree.
    static bool pair_allowed(const Proxy* p0, const Proxy* p1);

private:
    using ColliderIndex = std::unordered_map<const Collider*, ColliderEntry*>;
    using BodyIndex = std::unordered_map<const Rigidbody*, BodyEntry*>;
    Colliders colliders_;
    ColliderIndex collider_index_;
    Bodies bodies_;
    BodyIndex body_index_;
    // Erased entries and index nodes, kept for the next add: pooled objects
    // that come back to the scene take them again instead of the heap.
    Colliders spare_colliders_;
    std::vector<ColliderIndex::node_type> spare_collider_nodes_;
    Bodies spare_bodies_;
    std::vector<BodyIndex::node_type> spare_body_nodes_;
    Joints joints_;
    std::vector<BodyEntry*> by_depth_;
    std::vector<BodyEntry*> depth_scratch_; // by_depth()'s sorting room, kept
    std::vector<std::size_t> depth_starts_;
    bool depth_order_stale_ = true;
    std::uint64_t next_collider_id_ = 1;
};

// A collider's own fields that make its shape, apart from its object's
// transform, and a body's settings: what an idle world compares instead of
// working out world shapes.
struct ShapeFields {
    vec3 center{0.f};
    vec3 size{0.f};
    float radius = 0.f, height = 0.f;
    int direction = 0;
    const void* mesh = nullptr;
    bool convex = false;
    bool trigger = false;
    bool operator==(const ShapeFields&) const = default;
};

struct BodyFields {
    vec3 velocity{0.f}, angular_velocity{0.f};
    float mass = 0.f, drag = 0.f, angular_drag = 0.f;
    bool use_gravity = false, kinematic = false;
    bool operator==(const BodyFields&) const = default;
};

ShapeFields shape_fields(const Collider& c, ColliderShapeKind kind, bool character);
BodyFields body_fields(const Rigidbody& rb);

class FieldSnapshot {
public:
    // Takes the fields of every entry (the colliders' kinds as last synced).
    void take(const BodyMirror& mirror);
    // Whether every field is as taken, and no body has a force or a wake-up waiting.
    bool unchanged() const;

private:
    struct IdleCollider {
        const Collider* collider = nullptr;
        ColliderShapeKind kind = ColliderShapeKind::box;
        bool character = false;
        ShapeFields fields;
    };
    struct IdleBody {
        const Rigidbody* rb = nullptr;
        BodyFields fields;
    };
    std::vector<IdleCollider> colliders_;
    std::vector<IdleBody> bodies_;
};

} // namespace engine::physics_internal
