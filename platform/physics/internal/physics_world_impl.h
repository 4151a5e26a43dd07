#pragma once
// The Bullet side of the physics world, shared by the files that implement
// it (physics_world, physics_sync, physics_bodies, physics_contacts). It is
// Bullet's world and the parts the world is made of, each in a header of
// its own: the entries mirroring the components (body_mirror.h), their
// shapes (shape_cache.h), the contacts between steps and their delivery
// (contact_buffer.h) and the queries (query_index.h). Internal to the
// backend: the game sees physics_world.h only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/change_clock.h"
#include "platform/core/component.h"
#include "platform/core/recorders.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/internal/body_mirror.h"
#include "platform/physics/internal/bullet_common.h"
#include "platform/physics/internal/contact_buffer.h"
#include "platform/physics/internal/dynamics_world.h"
#include "platform/physics/internal/pair_cache.h"
#include "platform/physics/internal/query_index.h"
#include "platform/physics/internal/shape_cache.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace engine {

class Rigidbody;
class HingeJoint;

namespace physics_internal {

inline constexpr std::size_t max_recorded_lines = 4096;

// ---- room for contacts (physics_world.cpp) ---------------------------------------------
// Bullet's pools of contact manifolds and collision algorithms, made with the world.
btDefaultCollisionConstructionInfo contact_pools();

// The dispatcher, with its manifold list reservable. Every collision
// algorithm takes a block of the pool's element size, also past the pool:
// one size is what the room reserved ahead (make_contact_room) is made of.
struct ContactDispatcher : btCollisionDispatcher {
    using btCollisionDispatcher::btCollisionDispatcher;
    void* allocateCollisionAlgorithm(int size) override {
        return btCollisionDispatcher::allocateCollisionAlgorithm(
            std::max(size, m_collisionAlgorithmPoolAllocator->getElementSize()));
    }
    void reserve_manifolds(int n) {
        if (m_manifoldsPtr.capacity() < n) m_manifoldsPtr.reserve(n);
    }
    int algorithm_size() const { return m_collisionAlgorithmPoolAllocator->getElementSize(); }
    int pooled_manifolds() const { return m_persistentManifoldPoolAllocator->getMaxCount(); }
    int pooled_algorithms() const { return m_collisionAlgorithmPoolAllocator->getMaxCount(); }
};

} // namespace physics_internal

// ---- the world ----------------------------------------------------------------------
struct PhysicsWorld::Impl {
    using Proxy = physics_internal::Proxy;
    using ColliderEntry = physics_internal::ColliderEntry;
    using BodyEntry = physics_internal::BodyEntry;
    using JointEntry = physics_internal::JointEntry;
    using PendingEvent = physics_internal::PendingEvent;

    // Keeps pairs that must never touch out of the pair cache.
    struct OverlapFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            return physics_internal::BodyMirror::pair_allowed(
                physics_internal::proxy_of(static_cast<btCollisionObject*>(p0->m_clientObject)),
                physics_internal::proxy_of(static_cast<btCollisionObject*>(p1->m_clientObject)));
        }
    };

    Impl(Engine& e, PhysicsWorld& s);
    ~Impl();

    Engine& engine;
    PhysicsWorld& self;
    btDefaultCollisionConfiguration config{physics_internal::contact_pools()};
    physics_internal::ContactDispatcher dispatcher{&config};
    // Lets removing an object visit only its own pairs (see pair_cache.h).
    physics_internal::PartnerPairCache pair_cache;
    btDbvtBroadphase broadphase{&pair_cache};
    btSequentialImpulseConstraintSolver solver;
    physics_internal::DynamicsWorld world{&dispatcher, &broadphase, &solver, &config}; // O(1) body removal
    OverlapFilter filter;
    const ComponentType* rigidbody_type = &component_type_of<Rigidbody>();

    // The parts.
    physics_internal::BodyMirror mirror;
    physics_internal::ShapeCache shapes;
    physics_internal::ContactBuffer contacts;
    physics_internal::QueryIndex queries{world, broadphase};
    RecordedLines recorded{physics_internal::max_recorded_lines};

    // Writes to the watched fields of the components registered here (and
    // their forces and wake-ups): this world's own, no other engine's.
    ChangeClock field_clock;

    std::size_t contact_room = 0; // colliders the contact room was made for
    int primed_manifolds = 0, primed_algorithms = 0; // blocks made ahead past Bullet's pools

    bool structure_changed = true;
    bool quiet = false; // the last sync found nothing awake, moving or changed: a step would do nothing
    std::int64_t synced_frame = -1;
    std::int64_t synced_step = -1;
    // The field clock when the last full sync began: while it reads the
    // same, a collider whose object kept its stamp kept its shape too.
    std::uint64_t synced_fields_clock = ~std::uint64_t{0};
    std::int64_t steps = 0;

    // Idle: every body asleep, nothing moving, nothing changed since the sync
    // that found it so. While none of the engine's transforms changes (its
    // transform clock), the structure stays and no field this world mirrors
    // changes (the field clock: body and collider fields, forces, wake-ups),
    // a sync is those comparisons and nothing else; when the field clock
    // moved, the fields are compared with the snapshot taken then.
    bool idle = false;
    std::uint64_t idle_clock = 0;
    std::uint64_t idle_fields_clock = 0;
    vec3 idle_gravity{0.f};
    physics_internal::FieldSnapshot idle_fields;

    // ---- registration and ownership (physics_world.cpp) ------------------------------
    // Points the component's watched fields at this world's clock (null: lets go).
    static void watch_fields(Component& c, ChangeClock* clock);
    void add_collider(Collider& c);
    void remove_collider(Collider& c);
    void forget_collider(Collider& c);
    void add_body(Rigidbody& rb);
    void remove_body(Rigidbody& rb);
    void add_joint(HingeJoint& j);
    void remove_joint(HingeJoint& j);
    void wake_around(btVector3 lo, btVector3 hi);
    void wake_around(const btCollisionObject& o);
    void leave_standalone(ColliderEntry& e);
    BodyEntry* attached_entry(const Collider& c) const;
    bool make_contact_room();

    // ---- queries (physics_world.cpp) ---------------------------------------------------
    void ensure_synced();
    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, const QueryFilter& f);
    bool capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                      const QueryFilter& f);
    vec3 capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f);

    // ---- bodies and joints (physics_bodies.cpp) --------------------------------------
    static btTransform body_frame(const BodyEntry& b);
    void rebuild_body(BodyEntry& b);
    static bool settings_changed(const BodyEntry& b, const Rigidbody& rb, vec3 gravity);
    void apply_settings(BodyEntry& b);
    void take_out(BodyEntry& b);
    void sync_children(BodyEntry& b);
    void sync_pose(BodyEntry& b);
    void apply_forces(BodyEntry& b, float dt);
    void drop_constraint(JointEntry& j);
    void sync_joint(JointEntry& j);

    // ---- sync and the step (physics_sync.cpp) ----------------------------------------
    void sync(float step_seconds, bool stepping);
    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& e);
    static btTransform shape_frame(const ColliderEntry& e);
    void keep_in_limits(ColliderEntry& e);
    void place_standalone(ColliderEntry& e, int group);
    void simulate(float dt);
    void write_back();
    // The simulation's velocities into the body's fields, quietly (see Watched).
    static void write_velocities(BodyEntry& b);
    void place_riders();
    void begin_idle();
    bool stopping();
    bool still_idle();

    // ---- contacts and their delivery (physics_contacts.cpp) --------------------------
    static vec3 velocity_of(const ColliderEntry& e);
    void gather_contacts();
    void record(bool trigger, const ColliderEntry& a, const ColliderEntry& b);
    static void targets_of(const Collider& c, GameObject* out[2]);
    template <class Call> void call_hooks(const PendingEvent& ev, const Collider& side, Hook hook, Call&& call);
    void deliver();
};

} // namespace engine
