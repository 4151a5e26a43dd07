#pragma once
// The Bullet side of the physics world, shared by the files that implement
// it (physics_world, physics_shapes, physics_sync, physics_bodies,
// physics_contacts, physics_queries). Internal to the backend: the game sees
// physics_world.h only.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

#include <LinearMath/btPoolAllocator.h>
#include <btBulletDynamicsCommon.h>

#include "platform/core/change_clock.h"
#include "platform/core/component.h"
#include "platform/core/recorders.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/dynamics_world.h"
#include "platform/physics/pair_cache.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

// The float build of Bullet (pkg-config `bullet`); the double build links
// without complaint and then corrupts memory.
static_assert(sizeof(btScalar) == sizeof(float), "platform/physics needs the float build of Bullet");
static_assert(sizeof(engine::vec3) == 3 * sizeof(float), "mesh vertices are handed to Bullet as packed floats");

namespace engine {

struct Mesh;
class Rigidbody;
class HingeJoint;
struct Collision;

namespace physics_internal {

inline constexpr std::size_t max_recorded_lines = 4096;
inline constexpr float friction = 0.6f;
inline constexpr float min_mass = 1e-3f;
inline constexpr float touch_distance = 1e-3f; // metres: nearer than this counts as touching

inline btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
inline vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion bt(quat q) { return {q.x, q.y, q.z, q.w}; }
inline quat gl(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }
inline btTransform pose(vec3 p, quat q) { return btTransform(bt(glm::normalize(q)), bt(p)); }

inline bool same_pose(const btTransform& a, const btTransform& b) {
    const btVector3 d = a.getOrigin() - b.getOrigin();
    const float scale = 1.f + a.getOrigin().length();
    if (d.length2() > 1e-10f * scale * scale) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-7f;
}

// A collider's place on its body, unchanged but for rounding (0.1 mm, 0.2 degrees).
inline bool same_place(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-6f;
}

inline bool moved(vec3 a, vec3 b) {
    const float scale = 1.f + glm::length(a);
    const vec3 d = a - b;
    return glm::dot(d, d) > 1e-10f * scale * scale;
}

inline bool turned(quat a, quat b) { return std::abs(glm::dot(a, b)) < 1.f - 1e-7f; }

inline bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
inline bool finite(quat q) {
    return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w);
}

// ---- collision groups ----------------------------------------------------------
// Which kinds of collision object may touch at all. Dynamic bodies meet
// everything; static geometry never meets static geometry (or static
// triggers, or characters, which sweep against it themselves).
enum Group : int {
    g_static = 1,
    g_kinematic = 2,
    g_dynamic = 4,
    g_trigger_static = 8,
    g_trigger_body = 16,
    g_character = 32,
};
inline constexpr int all_groups[] = {g_static, g_kinematic, g_dynamic, g_trigger_static, g_trigger_body, g_character};

inline bool groups_meet(int a, int b) {
    const auto either = [&](int g) { return a == g || b == g; };
    const auto both = [&](int g, int h) { return (a == g && b == h) || (a == h && b == g); };
    if (either(g_dynamic) || either(g_trigger_body)) return true;
    if (either(g_kinematic)) return true;
    return both(g_character, g_trigger_static);
}

inline int mask_of(int group) {
    int m = 0;
    for (int g : all_groups)
        if (groups_meet(group, g)) m |= g;
    return m;
}

// ---- shapes ------------------------------------------------------------------------
struct ShapeKey {
    ColliderShapeKind kind = ColliderShapeKind::box;
    vec3 half{0.f};
    float radius = 0.f;
    float height = 0.f;
    int axis = 1;
    const Mesh* mesh = nullptr;
    vec3 scale{1.f};
    bool convex = false;
    bool operator==(const ShapeKey&) const = default;
};

ShapeKey key_of(const ColliderShape& s, bool concave);
float volume_of(const ColliderShape& s);

// Whether the points hold three that are not on one line (0.01 mm).
bool spans_a_plane(const btVector3* p, int n);

// A triangle mesh ready for Bullet, shared by every collider using the mesh.
struct MeshData {
    std::shared_ptr<const Mesh> mesh;
    std::vector<int> indices; // valid triangles only
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

std::shared_ptr<MeshData> build_mesh_data(const std::shared_ptr<const Mesh>& mesh);
bool same_shape(const ColliderShape& a, const ColliderShape& b);

// ---- registered things -------------------------------------------------------------
struct BodyEntry;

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

// A pair of colliders by their entries' ids, which are never reused: a
// collider that leaves the world takes its pairs with it without a search,
// and one made later at the same address starts afresh.
struct PairKey {
    std::uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
};
inline PairKey pair_key(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

// A set of pairs, each with an index (a pair's event): open addressing, every
// slot stamped with the round it was filled in, so clearing is one increment
// and the table keeps its room. It grows (rehashing what it holds) only when
// it would be over half full. Gathering contacts looks a pair up per point.
class PairTable {
public:
    void reserve(std::size_t pairs) {
        std::size_t n = 16;
        while (n < 2 * pairs) n *= 2;
        if (n > slots_.size()) rehash(n);
    }
    void clear() {
        size_ = 0;
        if (++stamp_ != 0) return;
        for (Slot& s : slots_) s.stamp = 0; // the stamp wrapped: old slots must not look current
        stamp_ = 1;
    }
    std::size_t size() const { return size_; }
    bool contains(PairKey key) const {
        if (slots_.empty()) return false;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            const Slot& s = slots_[i];
            if (s.stamp != stamp_) return false;
            if (s.key == key) return true;
        }
    }
    void swap(PairTable& other) noexcept {
        slots_.swap(other.slots_);
        std::swap(stamp_, other.stamp_);
        std::swap(size_, other.size_);
    }
    // The index stored for `key`; when there is none, stores `index` for it,
    // returns it and sets `added`.
    std::size_t find_or_add(PairKey key, std::size_t index, bool& added) {
        if (2 * (size_ + 1) > slots_.size()) rehash(std::max<std::size_t>(16, 2 * slots_.size()));
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t i = hash(key) & mask;; i = (i + 1) & mask) {
            Slot& s = slots_[i];
            if (s.stamp != stamp_) {
                s = {key, index, stamp_};
                ++size_;
                added = true;
                return index;
            }
            if (s.key == key) {
                added = false;
                return s.index;
            }
        }
    }

private:
    struct Slot {
        PairKey key;
        std::size_t index = 0;
        std::uint32_t stamp = 0; // 0: never filled
    };
    static std::size_t hash(PairKey k) {
        std::uint64_t x = k.a * 0x9E3779B97F4A7C15ull ^ k.b;
        x ^= x >> 31;
        x *= 0xBF58476D1CE4E5B9ull;
        x ^= x >> 29;
        return static_cast<std::size_t>(x);
    }
    void rehash(std::size_t n) {
        std::vector<Slot> old(n);
        old.swap(slots_);
        const std::size_t held = size_;
        size_ = 0;
        bool added = false;
        if (held)
            for (const Slot& s : old)
                if (s.stamp == stamp_) find_or_add(s.key, s.index, added);
    }
    std::vector<Slot> slots_;
    std::uint32_t stamp_ = 1;
    std::size_t size_ = 0;
};

struct Contact {
    vec3 on_a, on_b, normal_on_b;
};

// A contact of a pending event, in the one list all events of a batch share,
// chained to the event's next contact (-1: its last).
struct EventContact {
    Contact contact;
    int next = -1;
};

struct PendingEvent {
    bool trigger = false;
    Ref<Collider> a, b;
    vec3 velocity_a{0.f}, velocity_b{0.f};
    int first = -1, last = -1; // its contacts in the batch's list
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

inline vec3 safe_normal(vec3 n) {
    const float len = glm::length(n);
    return len > 1e-12f ? n / len : vec3_up;
}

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
    using MeshData = physics_internal::MeshData;
    using PairKey = physics_internal::PairKey;
    using PendingEvent = physics_internal::PendingEvent;
    using ShapeFields = physics_internal::ShapeFields;
    using BodyFields = physics_internal::BodyFields;

    // Keeps pairs that must never touch out of the pair cache.
    struct OverlapFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            return pair_allowed(physics_internal::proxy_of(static_cast<btCollisionObject*>(p0->m_clientObject)),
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

    std::vector<std::unique_ptr<ColliderEntry>> colliders;
    std::unordered_map<const Collider*, ColliderEntry*> collider_index;
    std::vector<std::unique_ptr<BodyEntry>> bodies;
    std::unordered_map<const Rigidbody*, BodyEntry*> body_index;
    std::vector<BodyEntry*> by_depth;
    bool depth_order_stale = true;
    std::vector<std::unique_ptr<JointEntry>> joints;
    std::unordered_map<const Mesh*, std::weak_ptr<MeshData>> mesh_cache;
    std::vector<std::unique_ptr<btCollisionShape>> retired; // freed once nothing refers to them

    std::uint64_t next_collider_id = 1;
    std::size_t contact_room = 0; // colliders the contact room was made for
    int primed_manifolds = 0, primed_algorithms = 0; // blocks made ahead past Bullet's pools
    physics_internal::PairTable touching;     // pairs touching after the last step
    physics_internal::PairTable touching_now; // being gathered (kept for its room)
    physics_internal::PairTable fresh;        // pairs begun this step -> index in events
    std::size_t touched_room = 0; // pairs the three tables have room for
    // Events of the steps since the last delivery: the first `event_count`
    // entries, their contacts in `event_contacts`. Entries past it are kept
    // for reuse; at delivery the lists trade places with the delivering ones.
    std::vector<PendingEvent> events;
    std::size_t event_count = 0;
    std::vector<physics_internal::EventContact> event_contacts;
    std::vector<PendingEvent> delivering;
    std::vector<physics_internal::EventContact> delivering_contacts;
    Collision delivered; // the collision handed to the hooks, reused
    RecordedLines recorded{physics_internal::max_recorded_lines};

    // Writes to the watched fields of the components registered here (and
    // their forces and wake-ups): this world's own, no other engine's.
    ChangeClock field_clock;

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
    // moved, the fields are compared with the ones taken here.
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
    bool idle = false;
    std::uint64_t idle_clock = 0;
    std::uint64_t idle_fields_clock = 0;
    vec3 idle_gravity{0.f};
    std::vector<IdleCollider> idle_colliders;
    std::vector<IdleBody> idle_bodies;

    // ---- registration and ownership (physics_world.cpp) ------------------------------
    static const GameObject* object_of(const Proxy* p);
    static const BodyEntry* owner_of(const Proxy* p);
    static bool related(const GameObject& a, const GameObject& b);
    static bool pair_allowed(const Proxy* p0, const Proxy* p1);
    static ColliderEntry* resolve(const btCollisionObject* o, int child_index);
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
    static void set_owner(ColliderEntry& e, BodyEntry* owner);
    BodyEntry* attached_entry(const Collider& c) const;
    bool make_contact_room();

    // ---- shapes (physics_shapes.cpp) -------------------------------------------------
    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& e, const ColliderShape& s, bool concave);
    static btTransform shape_frame(const ColliderEntry& e);
    void keep_in_limits(ColliderEntry& e);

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
    void place_standalone(ColliderEntry& e, int group);
    void simulate(float dt);
    void write_back();
    // The simulation's velocities into the body's fields, quietly (see Watched).
    static void write_velocities(BodyEntry& b);
    void place_riders();
    static ShapeFields shape_fields(const Collider& c, ColliderShapeKind kind, bool character);
    static BodyFields body_fields(const Rigidbody& rb);
    void begin_idle();
    bool stopping();
    bool still_idle();

    // ---- contacts and their delivery (physics_contacts.cpp) --------------------------
    static vec3 velocity_of(const ColliderEntry& e);
    void gather_contacts();
    void keep_touching_room(std::size_t pairs);
    void grow_events();
    void record(bool trigger, const ColliderEntry& a, const ColliderEntry& b);
    static void targets_of(const Collider& c, GameObject* out[2]);
    template <class Call> void call_hooks(const PendingEvent& ev, const Collider& side, Hook hook, Call&& call);
    void deliver();

    // ---- queries (physics_queries.cpp) -----------------------------------------------
    static bool accepts(const ColliderEntry& e, const QueryFilter& f);
    static bool accepts_proxy(const btBroadphaseProxy* proxy, const QueryFilter& f);
    static bool inside(const ColliderEntry& e, const btVector3& p);
    void fill_hit(RaycastHit& hit, const ColliderEntry& e, vec3 point, vec3 normal, float distance) const;
    static bool exact_shape(const btCollisionShape& s);
    static bool ray_bullet(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& t_world,
                           vec3 origin, vec3 d, float length, float& t, vec3& n);
    void ensure_synced();
    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, const QueryFilter& f);
    static btQuaternion capsule_rotation(vec3 axis);
    bool capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                      const QueryFilter& f);
    vec3 capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f);
    struct RayHit;
    struct RayQuery;
};

} // namespace engine
