#include "platform/physics/physics_world.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include <btBulletDynamicsCommon.h>
#include <BulletCollision/CollisionShapes/btConvexPolyhedron.h>
#include <BulletCollision/CollisionShapes/btScaledBvhTriangleMeshShape.h>
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/recorders.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collider.h"
#include "platform/physics/collision.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"

// The float build of Bullet (pkg-config `bullet`); the double build links
// without complaint and then corrupts memory.
static_assert(sizeof(btScalar) == sizeof(float), "platform/physics needs the float build of Bullet");
static_assert(sizeof(engine::vec3) == 3 * sizeof(float), "mesh vertices are handed to Bullet as packed floats");

namespace engine {


namespace {

constexpr std::size_t max_recorded_lines = 4096;
constexpr float friction = 0.6f;
constexpr float min_mass = 1e-3f;
constexpr float touch_distance = 1e-3f; // metres: nearer than this counts as touching

btVector3 bt(vec3 v) { return {v.x, v.y, v.z}; }
vec3 gl(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion bt(quat q) { return {q.x, q.y, q.z, q.w}; }
quat gl(const btQuaternion& q) { return quat(q.w(), q.x(), q.y(), q.z()); }
btTransform pose(vec3 p, quat q) { return btTransform(bt(glm::normalize(q)), bt(p)); }

bool same_pose(const btTransform& a, const btTransform& b) {
    const btVector3 d = a.getOrigin() - b.getOrigin();
    const float scale = 1.f + a.getOrigin().length();
    if (d.length2() > 1e-10f * scale * scale) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-7f;
}

// A collider's place on its body, unchanged but for rounding (0.1 mm, 0.2 degrees).
bool same_place(const btTransform& a, const btTransform& b) {
    if ((a.getOrigin() - b.getOrigin()).length2() > 1e-8f) return false;
    return std::abs(a.getRotation().dot(b.getRotation())) > 1.f - 1e-6f;
}

bool moved(vec3 a, vec3 b) {
    const float scale = 1.f + glm::length(a);
    const vec3 d = a - b;
    return glm::dot(d, d) > 1e-10f * scale * scale;
}

bool turned(quat a, quat b) { return std::abs(glm::dot(a, b)) < 1.f - 1e-7f; }

bool finite(vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool finite(quat q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z) && std::isfinite(q.w); }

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
constexpr int all_groups[] = {g_static, g_kinematic, g_dynamic, g_trigger_static, g_trigger_body, g_character};

bool groups_meet(int a, int b) {
    const auto either = [&](int g) { return a == g || b == g; };
    const auto both = [&](int g, int h) { return (a == g && b == h) || (a == h && b == g); };
    if (either(g_dynamic) || either(g_trigger_body)) return true;
    if (either(g_kinematic)) return true;
    return both(g_character, g_trigger_static);
}

int mask_of(int group) {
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

ShapeKey key_of(const ColliderShape& s, bool concave) {
    ShapeKey k;
    k.kind = s.kind;
    switch (s.kind) {
    case ColliderShapeKind::box: k.half = s.half_extents; break;
    case ColliderShapeKind::sphere: k.radius = s.radius; break;
    case ColliderShapeKind::capsule:
        k.radius = s.radius;
        k.height = s.height;
        k.axis = s.axis;
        break;
    case ColliderShapeKind::mesh:
        k.mesh = s.mesh.get();
        k.scale = glm::abs(s.scale);
        k.convex = !concave;
        break;
    }
    return k;
}

float volume_of(const ColliderShape& s) {
    constexpr float pi = 3.14159265f;
    switch (s.kind) {
    case ColliderShapeKind::box: return 8.f * s.half_extents.x * s.half_extents.y * s.half_extents.z;
    case ColliderShapeKind::sphere: return 4.f / 3.f * pi * s.radius * s.radius * s.radius;
    case ColliderShapeKind::capsule:
        return pi * s.radius * s.radius * std::max(0.f, s.height - 2.f * s.radius) +
               4.f / 3.f * pi * s.radius * s.radius * s.radius;
    case ColliderShapeKind::mesh: {
        if (!s.mesh) return 0.f;
        const vec3 e = (s.mesh->bounds_max() - s.mesh->bounds_min()) * glm::abs(s.scale);
        return e.x * e.y * e.z;
    }
    }
    return 0.f;
}

// Whether the points hold three that are not on one line (0.01 mm).
bool spans_a_plane(const btVector3* p, int n) {
    constexpr float tolerance = 1e-5f;
    if (n < 3) return false;
    int far = 0;
    for (int i = 1; i < n; ++i)
        if (p[i].distance2(p[0]) > p[far].distance2(p[0])) far = i;
    const btVector3 axis = p[far] - p[0];
    if (axis.length() <= tolerance) return false;
    const btVector3 u = axis.normalized();
    for (int i = 1; i < n; ++i) {
        const btVector3 off = p[i] - p[0];
        if ((off - u * off.dot(u)).length() > tolerance) return true;
    }
    return false;
}

// A triangle mesh ready for Bullet, shared by every collider using the mesh.
struct MeshData {
    std::shared_ptr<const Mesh> mesh;
    std::vector<int> indices; // valid triangles only
    std::unique_ptr<btTriangleIndexVertexArray> arrays;
    std::unique_ptr<btBvhTriangleMeshShape> bvh;
};

std::shared_ptr<MeshData> build_mesh_data(const std::shared_ptr<const Mesh>& mesh) {
    auto d = std::make_shared<MeshData>();
    d->mesh = mesh;
    const auto n = static_cast<std::uint32_t>(mesh->vertices.size());
    for (const vec3& v : mesh->vertices)
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) return nullptr;
    for (std::size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
        const std::uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
        if (a >= n || b >= n || c >= n) continue;
        d->indices.insert(d->indices.end(), {static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    }
    if (d->indices.empty()) return nullptr;
    btIndexedMesh part;
    part.m_numTriangles = static_cast<int>(d->indices.size() / 3);
    part.m_triangleIndexBase = reinterpret_cast<const unsigned char*>(d->indices.data());
    part.m_triangleIndexStride = 3 * sizeof(int);
    part.m_numVertices = static_cast<int>(n);
    part.m_vertexBase = reinterpret_cast<const unsigned char*>(mesh->vertices.data());
    part.m_vertexStride = sizeof(vec3);
    part.m_indexType = PHY_INTEGER;
    part.m_vertexType = PHY_FLOAT;
    d->arrays = std::make_unique<btTriangleIndexVertexArray>();
    d->arrays->addIndexedMesh(part, PHY_INTEGER);
    d->bvh = std::make_unique<btBvhTriangleMeshShape>(d->arrays.get(), true);
    return d;
}

bool same_shape(const ColliderShape& a, const ColliderShape& b) {
    return a.kind == b.kind && a.position == b.position && a.rotation == b.rotation && a.half_extents == b.half_extents &&
           a.radius == b.radius && a.height == b.height && a.axis == b.axis && a.mesh == b.mesh && a.scale == b.scale &&
           a.convex == b.convex;
}

// ---- registered things -------------------------------------------------------------
struct BodyEntry;

struct Proxy {
    bool is_body = false;
};

struct ColliderEntry : Proxy {
    Collider* collider = nullptr;
    std::uint64_t id = 0; // unique for the world's lifetime
    bool character = false;
    bool trigger = false;
    bool concave = false;
    std::size_t slot = 0;

    ShapeKey key;
    bool has_key = false;
    std::unique_ptr<btCollisionShape> shape; // null when the collider has nothing to collide with
    std::shared_ptr<MeshData> mesh;
    ColliderShape desc;
    btTransform frame = btTransform::getIdentity(); // world pose of the shape

    BodyEntry* owner = nullptr; // the body it belongs to, if any
    BodyEntry* member = nullptr; // ... when it is part of that body's compound
    int child_index = -1;
    btTransform child_local = btTransform::getIdentity();

    std::unique_ptr<btCollisionObject> object; // standalone: static, trigger, character, concave part
    int group = 0;
    bool in_world = false;
    bool warned_convex = false;
    bool warned_broken = false;
    bool warned_size = false;
    ColliderShape seen_shape; // world_shape() at the last sync, before limits
    vec3 placed_position{0.f}; // the pose the standalone object was last given
    quat placed_rotation{1.f, 0.f, 0.f, 0.f};
    std::uint64_t seen_stamp = 0; // the object's transform stamp at the last sync
    bool seen_trigger = false;
};

struct BodyEntry : Proxy {
    Rigidbody* rb = nullptr;
    std::size_t slot = 0;
    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    btEmptyShape empty;
    std::vector<ColliderEntry*> children;  // members, in registration order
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
    std::uint64_t seen_stamp = 0;      // the object's transform stamp when last synced or written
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

Proxy* proxy_of(const btCollisionObject* o) { return o ? static_cast<Proxy*>(o->getUserPointer()) : nullptr; }

// A pair of colliders by their entries' ids, which are never reused: a
// collider that leaves the world takes its pairs with it without a search,
// and one made later at the same address starts afresh.
struct PairKey {
    std::uint64_t a = 0, b = 0;
    auto operator<=>(const PairKey&) const = default;
};
PairKey pair_key(std::uint64_t a, std::uint64_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }

struct Contact {
    vec3 on_a, on_b, normal_on_b;
};

struct PendingEvent {
    bool trigger = false;
    Ref<Collider> a, b;
    vec3 velocity_a{0.f}, velocity_b{0.f};
    std::vector<Contact> contacts;
};

} // namespace

// ---- the world ----------------------------------------------------------------------
struct PhysicsWorld::Impl {
    // Keeps pairs that must never touch out of the pair cache.
    struct OverlapFilter : btOverlapFilterCallback {
        bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
            if (!(p0->m_collisionFilterGroup & p1->m_collisionFilterMask) ||
                !(p1->m_collisionFilterGroup & p0->m_collisionFilterMask))
                return false;
            return pair_allowed(proxy_of(static_cast<btCollisionObject*>(p0->m_clientObject)),
                                proxy_of(static_cast<btCollisionObject*>(p1->m_clientObject)));
        }
    };

    Impl(Engine& e, PhysicsWorld& s) : engine(e), self(s) {
        world.getPairCache()->setOverlapFilterCallback(&filter);
        world.getDispatchInfo().m_allowedCcdPenetration = 0.001f;
        world.setForceUpdateAllAabbs(false);
    }

    ~Impl() {
        // Constraints before bodies, bodies and objects before their shapes.
        for (auto& j : joints)
            if (j->constraint) world.removeConstraint(j->constraint.get());
        for (auto& b : bodies)
            if (b->in_world) world.removeRigidBody(b->body.get());
        for (auto& c : colliders)
            if (c->in_world) world.removeCollisionObject(c->object.get());
        for (auto& c : colliders) c->collider->world_ = nullptr;
        for (auto& b : bodies) b->rb->world_ = nullptr;
        for (auto& j : joints) j->joint->world_ = nullptr;
    }

    Engine& engine;
    PhysicsWorld& self;
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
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
    std::vector<PairKey> touching;    // sorted: pairs touching after the last step
    std::vector<PairKey> touching_now; // being gathered (kept for its capacity)
    std::vector<std::pair<PairKey, std::size_t>> fresh; // pairs begun this step -> index in events
    // Events of the steps since the last delivery: the first `event_count`
    // entries. Entries past it are kept, with their contact lists' capacity, for
    // reuse; the two lists trade places at delivery.
    std::vector<PendingEvent> events;
    std::size_t event_count = 0;
    std::vector<PendingEvent> delivering;
    Collision delivered; // the collision handed to the hooks, reused
    RecordedLines recorded{max_recorded_lines};

    bool structure_changed = true;
    bool quiet = false; // the last sync found nothing awake, moving or changed: a step would do nothing
    std::int64_t synced_frame = -1;
    std::int64_t synced_step = -1;
    std::int64_t steps = 0;

    // ---- ownership rules ------------------------------------------------------------
    static const GameObject* object_of(const Proxy* p) {
        if (!p) return nullptr;
        if (p->is_body) return &static_cast<const BodyEntry*>(p)->rb->game_object();
        return &static_cast<const ColliderEntry*>(p)->collider->game_object();
    }
    static const BodyEntry* owner_of(const Proxy* p) {
        if (!p) return nullptr;
        if (p->is_body) return static_cast<const BodyEntry*>(p);
        return static_cast<const ColliderEntry*>(p)->owner;
    }
    static bool related(const GameObject& a, const GameObject& b) {
        return &a == &b || a.is_descendant_of(b) || b.is_descendant_of(a);
    }
    static bool pair_allowed(const Proxy* p0, const Proxy* p1) {
        if (!p0 || !p1) return false;
        const BodyEntry* o0 = owner_of(p0);
        const BodyEntry* o1 = owner_of(p1);
        if (o0 && o0 == o1) return false; // parts of one body
        if (o0 && o1) return !related(o0->rb->game_object(), o1->rb->game_object()); // bones
        if (!o0 && !o1) return !related(*object_of(p0), *object_of(p1)); // one bodiless object tree
        return true;
    }

    // The collider a contact or query result refers to.
    static ColliderEntry* resolve(const btCollisionObject* o, int child_index) {
        Proxy* p = proxy_of(o);
        if (!p) return nullptr;
        if (!p->is_body) return static_cast<ColliderEntry*>(p);
        auto* b = static_cast<BodyEntry*>(p);
        if (child_index < 0 || child_index >= static_cast<int>(b->in_compound.size())) {
            return b->in_compound.size() == 1 ? b->in_compound[0] : nullptr;
        }
        return b->in_compound[static_cast<std::size_t>(child_index)];
    }

    static bool accepts(const ColliderEntry& e, const QueryFilter& f) {
        if (f.ignore && e.collider == f.ignore) return false;
        if (e.trigger && !f.hit_triggers) return false;
        const int layer = e.collider->game_object().layer();
        if (layer < 0 || layer > 31 || !((f.layer_mask >> layer) & 1u)) return false;
        if (e.character) return f.hit_characters;
        if (e.owner) return e.owner->kinematic ? f.hit_kinematic : f.hit_dynamic;
        return f.hit_static;
    }
    static bool accepts_proxy(const btBroadphaseProxy* proxy, const QueryFilter& f) {
        const Proxy* p = proxy_of(static_cast<const btCollisionObject*>(proxy->m_clientObject));
        if (!p) return false;
        if (!p->is_body) return accepts(*static_cast<const ColliderEntry*>(p), f);
        const auto* b = static_cast<const BodyEntry*>(p);
        return b->kinematic ? f.hit_kinematic : f.hit_dynamic;
    }

    // ---- registration ---------------------------------------------------------------
    void add_collider(Collider& c) {
        if (collider_index.count(&c)) return;
        auto e = std::make_unique<ColliderEntry>();
        e->collider = &c;
        e->id = next_collider_id++;
        e->character = dynamic_cast<CharacterController*>(&c) != nullptr;
        e->slot = colliders.size();
        e->object = std::make_unique<btCollisionObject>();
        e->object->setUserPointer(static_cast<Proxy*>(e.get()));
        collider_index[&c] = e.get();
        colliders.push_back(std::move(e));
        structure_changed = true;
    }

    void remove_collider(Collider& c) {
        auto it = collider_index.find(&c);
        if (it == collider_index.end()) return;
        ColliderEntry* e = it->second;
        leave_standalone(*e);
        set_owner(*e, nullptr);
        if (BodyEntry* b = e->member) {
            std::erase(b->children, e);
            e->member = nullptr;
            const GameObject& o = b->rb->game_object();
            // A body whose pose is broken is not rebuilt there; it waits out of the world.
            if (finite(o.position()) && finite(o.rotation())) rebuild_body(*b);
            else take_out(*b);
        }
        const std::size_t slot = e->slot;
        collider_index.erase(it);
        if (slot + 1 != colliders.size()) {
            std::swap(colliders[slot], colliders.back());
            colliders[slot]->slot = slot;
        }
        colliders.pop_back(); // frees the shape: nothing refers to it any more
        structure_changed = true;
    }

    // A collider freed without its hooks (engine teardown): other objects may
    // be gone already, so nothing is read from the scene.
    void forget_collider(Collider& c) {
        auto it = collider_index.find(&c);
        if (it == collider_index.end()) return;
        ColliderEntry* e = it->second;
        leave_standalone(*e);
        set_owner(*e, nullptr);
        if (BodyEntry* b = e->member) {
            if (b->compound && e->shape) b->compound->removeChildShape(e->shape.get());
            if (b->direct && b->body) b->body->setCollisionShape(&b->empty);
            std::erase(b->children, e);
            std::erase(b->in_compound, e);
            b->dirty = true;
        }
        const std::size_t slot = e->slot;
        collider_index.erase(it);
        if (slot + 1 != colliders.size()) {
            std::swap(colliders[slot], colliders.back());
            colliders[slot]->slot = slot;
        }
        colliders.pop_back();
        structure_changed = true;
    }

    void add_body(Rigidbody& rb) {
        if (body_index.count(&rb)) return;
        auto b = std::make_unique<BodyEntry>();
        b->is_body = true;
        b->rb = &rb;
        b->slot = bodies.size();
        body_index[&rb] = b.get();
        bodies.push_back(std::move(b));
        depth_order_stale = true;
        structure_changed = true;
    }

    void remove_body(Rigidbody& rb) {
        auto it = body_index.find(&rb);
        if (it == body_index.end()) return;
        BodyEntry* b = it->second;
        for (auto& j : joints)
            if (j->a == b || j->b == b) drop_constraint(*j);
        if (b->in_world) {
            wake_around(*b->body);
            world.removeRigidBody(b->body.get());
        }
        b->in_world = false;
        // Its colliders fall back to the next body up, or become static, at the next sync.
        for (ColliderEntry* c : b->owned) {
            c->owner = nullptr;
            if (c->member == b) c->member = nullptr;
            leave_standalone(*c);
            c->has_key = false;
        }
        b->owned.clear();
        const std::size_t slot = b->slot;
        body_index.erase(it);
        if (slot + 1 != bodies.size()) {
            std::swap(bodies[slot], bodies.back());
            bodies[slot]->slot = slot;
        }
        bodies.pop_back();
        depth_order_stale = true;
        structure_changed = true;
    }

    void add_joint(HingeJoint& j) {
        for (auto& e : joints)
            if (e->joint == &j) return;
        auto e = std::make_unique<JointEntry>();
        e->joint = &j;
        joints.push_back(std::move(e));
        structure_changed = true;
    }

    void remove_joint(HingeJoint& j) {
        for (std::size_t i = 0; i < joints.size(); ++i) {
            if (joints[i]->joint != &j) continue;
            drop_constraint(*joints[i]);
            joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(i));
            structure_changed = true;
            return;
        }
    }

    void drop_constraint(JointEntry& j) {
        if (!j.constraint) return;
        world.removeConstraint(j.constraint.get());
        j.constraint.reset();
        for (BodyEntry* b : {j.a, j.b})
            if (b && b->body) b->body->activate(true);
        j.a = j.b = nullptr;
    }

    // Sleeping bodies near a change of the solid world would otherwise hang in the air.
    // Asks the broad phase, so taking a scene apart is not quadratic.
    void wake_around(btVector3 lo, btVector3 hi) {
        const btVector3 pad(0.05f, 0.05f, 0.05f);
        struct Wake : btBroadphaseAabbCallback {
            bool process(const btBroadphaseProxy* proxy) override {
                auto* o = static_cast<btCollisionObject*>(proxy->m_clientObject);
                const Proxy* p = proxy_of(o);
                if (p && p->is_body && !static_cast<const BodyEntry*>(p)->kinematic) o->activate(true);
                return true;
            }
        } wake;
        broadphase.aabbTest(lo - pad, hi + pad, wake);
    }
    void wake_around(const btCollisionObject& o) {
        btVector3 lo, hi;
        o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
        wake_around(lo, hi);
    }

    void leave_standalone(ColliderEntry& e) {
        if (!e.in_world) return;
        if (!e.trigger && !e.character) wake_around(*e.object);
        world.removeCollisionObject(e.object.get());
        e.in_world = false;
    }

    // ---- building -------------------------------------------------------------------
    std::unique_ptr<btCollisionShape> make_shape(ColliderEntry& e, const ColliderShape& s, bool concave) {
        e.mesh.reset();
        switch (s.kind) {
        case ColliderShapeKind::box: {
            const vec3 h = glm::max(s.half_extents, vec3(1e-3f));
            auto box = std::make_unique<btBoxShape>(bt(h));
            // The default margin would round off (or swallow) small boxes.
            box->setMargin(std::min(0.04f, 0.2f * std::min({h.x, h.y, h.z})));
            return box;
        }
        case ColliderShapeKind::sphere: return std::make_unique<btSphereShape>(std::max(s.radius, 1e-3f));
        case ColliderShapeKind::capsule: {
            const float r = std::max(s.radius, 1e-3f);
            const float h = std::max(0.f, s.height - 2.f * r);
            if (s.axis == 0) return std::make_unique<btCapsuleShapeX>(r, h);
            if (s.axis == 2) return std::make_unique<btCapsuleShapeZ>(r, h);
            return std::make_unique<btCapsuleShape>(r, h);
        }
        case ColliderShapeKind::mesh: {
            if (!s.mesh || s.mesh->vertices.empty()) return nullptr;
            if (!concave) {
                auto hull = std::make_unique<btConvexHullShape>();
                const vec3 scale = glm::abs(s.scale);
                for (const vec3& v : s.mesh->vertices)
                    if (std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z))
                        hull->addPoint(bt(v * scale), false);
                if (!spans_a_plane(hull->getUnscaledPoints(), hull->getNumPoints())) {
                    // Fewer than three points off one line build no faces: Bullet's
                    // features would be read uninitialised, and so would ours.
                    engine.log().warning(fmt::format("MeshCollider on '{}': mesh '{}' has no usable hull",
                                                     e.collider->game_object().path(), s.mesh->name));
                    return nullptr;
                }
                hull->recalcLocalAabb();
                hull->optimizeConvexHull();
                hull->setMargin(0.01f);
                hull->initializePolyhedralFeatures();
                return hull;
            }
            std::shared_ptr<MeshData> data;
            if (auto it = mesh_cache.find(s.mesh.get()); it != mesh_cache.end()) data = it->second.lock();
            if (!data) {
                std::erase_if(mesh_cache, [](const auto& kv) { return kv.second.expired(); });
                data = build_mesh_data(s.mesh);
                if (!data) {
                    engine.log().warning(fmt::format("MeshCollider on '{}': mesh '{}' has no usable triangles",
                                                     e.collider->game_object().path(), s.mesh->name));
                    return nullptr;
                }
                mesh_cache[s.mesh.get()] = data;
            }
            e.mesh = data;
            return std::make_unique<btScaledBvhTriangleMeshShape>(data->bvh.get(), bt(glm::abs(s.scale)));
        }
        }
        return nullptr;
    }

    static btTransform shape_frame(const ColliderEntry& e) {
        return pose(e.desc.position, e.character ? quat_identity : e.desc.rotation);
    }

    // The body frame: the object's pose moved to the centre of mass.
    static btTransform body_frame(const BodyEntry& b) {
        const GameObject& o = b.rb->game_object();
        const quat r = o.rotation();
        return pose(o.position() + r * b.com, r);
    }

    void rebuild_body(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        // A moving body keeps its motion through a rebuild, unless code set a new one.
        const bool was_dynamic = b.body && !b.kinematic;
        const btVector3 keep_linear =
            was_dynamic && rb.velocity == b.written_vel ? b.body->getLinearVelocity() : bt(rb.velocity);
        const btVector3 keep_angular =
            was_dynamic && rb.angularVelocity == b.written_ang ? b.body->getAngularVelocity() : bt(rb.angularVelocity);
        const bool kinematic = rb.isKinematic;
        if (b.in_world) {
            wake_around(*b.body);
            world.removeRigidBody(b.body.get());
        }
        b.in_world = false;

        // Centre of mass: the solid parts' centres weighted by volume.
        const GameObject& o = rb.game_object();
        const vec3 opos = o.position();
        const quat orot = o.rotation();
        const quat inv = glm::inverse(orot);
        vec3 sum(0.f);
        float weight = 0.f;
        for (ColliderEntry* c : b.children) {
            if (!c->shape) continue;
            const float w = std::max(volume_of(c->desc), 1e-9f);
            sum += inv * (c->desc.position - opos) * w;
            weight += w;
        }
        const vec3 old_com = b.com;
        b.com = weight > 0.f ? sum / weight : vec3(0.f);
        const btTransform frame = pose(opos + orot * b.com, orot);

        auto compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.children.size()));
        b.in_compound.clear();
        for (ColliderEntry* c : b.children) {
            c->child_index = -1;
            if (!c->shape) continue;
            c->child_local = frame.inverseTimes(c->frame);
            c->child_index = compound->getNumChildShapes();
            compound->addChildShape(c->child_local, c->shape.get());
            b.in_compound.push_back(c);
        }
        btCollisionShape* shape = b.in_compound.empty() ? static_cast<btCollisionShape*>(&b.empty) : compound.get();
        // The common case, one collider at the centre of mass: its own shape
        // is the body's (a one-child compound costs a lot in every contact).
        b.direct = b.in_compound.size() == 1 && same_place(b.in_compound[0]->child_local, btTransform::getIdentity());
        if (b.direct) {
            b.in_compound[0]->child_local = btTransform::getIdentity();
            shape = b.in_compound[0]->shape.get();
            compound.reset();
        }

        const float mass = kinematic ? 0.f : std::max(rb.mass, min_mass);
        btVector3 inertia(0, 0, 0);
        if (!kinematic) {
            if (b.in_compound.size() == 1) b.in_compound[0]->shape->calculateLocalInertia(mass, inertia);
            else if (compound) compound->calculateLocalInertia(mass, inertia);
            else inertia = btVector3(1, 1, 1) * (0.1f * mass);
        }
        if (!b.body) {
            btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, shape, inertia);
            info.m_friction = friction;
            info.m_restitution = 0.f;
            b.body = std::make_unique<btRigidBody>(info);
            b.body->setUserPointer(static_cast<Proxy*>(&b));
        } else {
            b.body->setCollisionShape(shape);
            b.body->setMassProps(mass, inertia);
        }
        b.compound = std::move(compound); // the old one goes: the body left the world, so nothing caches it

        btRigidBody& body = *b.body;
        int flags = body.getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        if (kinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        body.setCollisionFlags(flags);
        body.setWorldTransform(frame);
        body.setInterpolationWorldTransform(frame);
        if (kinematic) {
            body.setLinearVelocity(btVector3(0, 0, 0));
            body.setAngularVelocity(btVector3(0, 0, 0));
            body.forceActivationState(DISABLE_DEACTIVATION);
        } else {
            body.forceActivationState(ACTIVE_TAG);
            body.setDeactivationTime(0.f);
            // New, or switched off kinematic: it starts from its fields (at rest by default).
            body.setLinearVelocity(keep_linear);
            body.setAngularVelocity(keep_angular);
            body.setInterpolationLinearVelocity(body.getLinearVelocity());
            body.setInterpolationAngularVelocity(body.getAngularVelocity());
        }
        body.updateInertiaTensor();
        apply_settings(b);
        body.setSleepingThresholds(0.2f, 0.25f);
        // Fast small things (fireballs, shells) would tunnel through thin walls.
        btVector3 lo, hi;
        shape->getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 ext = hi - lo;
        const float smallest = std::max(0.01f, std::min({ext.x(), ext.y(), ext.z()}));
        body.setCcdMotionThreshold(0.5f * smallest);
        body.setCcdSweptSphereRadius(0.4f * smallest);

        const int group = kinematic ? g_kinematic : g_dynamic;
        world.addRigidBody(&body, group, b.in_compound.empty() ? 0 : mask_of(group));
        b.in_world = true;
        b.kinematic = kinematic;
        b.mass = rb.mass;
        b.dirty = false;
        b.written_pos = opos;
        b.written_rot = orot;
        // A kinematic body reports no velocity of its own.
        b.written_vel = rb.velocity = gl(body.getLinearVelocity());
        b.written_ang = rb.angularVelocity = gl(body.getAngularVelocity());
        // Joints keep their frames unless the centre of mass moved under them;
        // then they are remade from the pose now.
        if (glm::distance(old_com, b.com) > 1e-5f)
            for (auto& j : joints)
                if (j->a == &b || j->b == &b) drop_constraint(*j);
    }

    static bool settings_changed(const BodyEntry& b, const Rigidbody& rb, vec3 gravity) {
        return rb.drag != b.drag || rb.angularDrag != b.angular_drag || rb.useGravity != b.use_gravity ||
               gravity != b.gravity;
    }

    void apply_settings(BodyEntry& b) {
        Rigidbody& rb = *b.rb;
        btRigidBody& body = *b.body;
        b.drag = rb.drag;
        b.angular_drag = rb.angularDrag;
        b.use_gravity = rb.useGravity;
        b.gravity = self.gravity;
        // Damping per second: drag D slows by 1 / (1 + D dt) a step, close to exp(-D t).
        const auto damping = [](float d) { return std::clamp(1.f - std::exp(-std::max(0.f, d)), 0.f, 1.f); };
        body.setDamping(damping(rb.drag), damping(rb.angularDrag));
        // Each body's gravity is set here, every sync, and never from the
        // world's (adding a body to the world would overwrite it).
        body.setFlags(body.getFlags() | BT_DISABLE_WORLD_GRAVITY);
        body.setGravity(rb.useGravity ? bt(self.gravity) : btVector3(0, 0, 0));
    }

    // A body whose compound still holds a shape that is about to leave it:
    // out of the world and off every shape now (the shape may be freed
    // before the body could be rebuilt, or the body's own pose is broken
    // too); it is rebuilt at the first sync that finds its pose whole.
    void take_out(BodyEntry& b) {
        b.dirty = true;
        if (!b.body) return;
        for (auto& j : joints)
            if (j->a == &b || j->b == &b) drop_constraint(*j);
        if (b.in_world) {
            wake_around(*b.body);
            world.removeRigidBody(b.body.get());
            b.in_world = false;
        }
        b.body->setCollisionShape(&b.empty);
        b.compound.reset();
        b.in_compound.clear();
        b.direct = false;
        for (ColliderEntry* c : b.children) c->child_index = -1;
    }

    void place_standalone(ColliderEntry& e, int group) {
        btCollisionObject& o = *e.object;
        const bool regroup = e.in_world && e.group != group;
        if (regroup) leave_standalone(e);
        e.group = group;
        if (!e.in_world) {
            o.setCollisionShape(e.shape.get());
            int flags = btCollisionObject::CF_STATIC_OBJECT;
            if (group != g_static) flags = btCollisionObject::CF_KINEMATIC_OBJECT;
            if (e.trigger || e.character) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
            o.setCollisionFlags(flags);
            o.setFriction(friction);
            o.setWorldTransform(e.frame);
            o.setInterpolationWorldTransform(e.frame);
            // Geometry that does not move by itself sleeps: the world leaves its
            // bounds alone unless the sync moves it.
            const bool still = group == g_static || group == g_trigger_static;
            o.forceActivationState(still ? ISLAND_SLEEPING : DISABLE_DEACTIVATION);
            world.addCollisionObject(&o, group, mask_of(group));
            e.in_world = true;
        } else if (e.desc.position != e.placed_position || e.desc.rotation != e.placed_rotation) {
            if (group == g_static) wake_around(o);
            o.setWorldTransform(e.frame);
            o.setInterpolationWorldTransform(e.frame);
            world.updateSingleAabb(&o);
            if (group == g_static) wake_around(o);
        }
        e.placed_position = e.desc.position;
        e.placed_rotation = e.desc.rotation;
    }

    static void set_owner(ColliderEntry& e, BodyEntry* owner) {
        if (e.owner == owner) return;
        if (e.owner) std::erase(e.owner->owned, &e);
        if (owner) owner->owned.push_back(&e);
        e.owner = owner;
    }

    // Collider::attached_rigidbody() without a dynamic cast per component:
    // this runs for every collider every step.
    BodyEntry* attached_entry(const Collider& c) const {
        if (bodies.empty()) return nullptr;
        for (const GameObject* o = &c.game_object(); o; o = o->parent())
            for (const auto& comp : o->components()) {
                if (&comp->type() != rigidbody_type || !comp->enabled()) continue;
                if (auto it = body_index.find(static_cast<const Rigidbody*>(comp.get())); it != body_index.end())
                    return it->second;
            }
        return nullptr;
    }

    // Shapes beyond the size limit are clamped, said once per collider.
    void keep_in_limits(ColliderEntry& e) {
        ColliderShape& d = e.desc;
        const float m = collider_max_extent;
        bool clamped = false;
        const auto clamp = [&](float& v) {
            if (std::abs(v) <= m) return;
            v = std::copysign(m, v);
            clamped = true;
        };
        for (int i = 0; i < 3; ++i) clamp(d.half_extents[i]);
        clamp(d.radius);
        if (std::abs(d.height) > 2.f * m) {
            d.height = std::copysign(2.f * m, d.height);
            clamped = true;
        }
        if (d.kind == ColliderShapeKind::mesh && d.mesh) {
            const vec3 far = glm::max(glm::abs(d.mesh->bounds_min()), glm::abs(d.mesh->bounds_max()));
            const float reach = max_abs_component(far * glm::abs(d.scale));
            if (reach > m) {
                d.scale *= m / reach;
                clamped = true;
            }
        }
        if (clamped && !e.warned_size) {
            e.warned_size = true;
            engine.log().warning(fmt::format("{} on '{}': larger than the limit of {} m; clamped to it",
                                             e.collider->type_name(), e.collider->game_object().path(), m));
        }
    }

    // ---- sync: objects -> world ---------------------------------------------------------
    void sync(float step_seconds, bool stepping) {
        // Colliders: which body they belong to, their shapes and poses.
        quiet = !structure_changed && joints.empty();
        for (auto& up : colliders) {
            ColliderEntry& e = *up;
            Collider& c = *e.collider;
            // What did not move and was not changed costs a look, no more.
            const std::uint64_t stamp = c.game_object().transform_stamp();
            const bool same_place = !structure_changed && e.has_key && stamp == e.seen_stamp && c.isTrigger == e.seen_trigger;
            ColliderShape now = c.world_shape();
            if (same_place && same_shape(now, e.seen_shape)) {
                if (e.in_world && e.group != g_static && e.group != g_trigger_static) quiet = false; // moves by itself
                continue;
            }
            quiet = false;
            e.seen_stamp = stamp;
            e.seen_trigger = c.isTrigger;
            e.seen_shape = now;
            e.desc = std::move(now);
            e.trigger = c.isTrigger && !e.character;
            if (!finite(e.desc.position) || !finite(e.desc.rotation) || !finite(e.desc.half_extents) ||
                !std::isfinite(e.desc.radius) || !std::isfinite(e.desc.height) || !finite(e.desc.scale)) {
                // A broken transform must not reach the broad phase: out until it is mended.
                if (!e.warned_broken) {
                    e.warned_broken = true;
                    engine.log().warning(fmt::format("{} on '{}': transform or size is not a number; left out of physics",
                                                     c.type_name(), c.game_object().path()));
                }
                leave_standalone(e);
                if (BodyEntry* b = e.member) {
                    std::erase(b->children, &e);
                    e.member = nullptr;
                    take_out(*b);
                }
                set_owner(e, nullptr);
                continue;
            }
            keep_in_limits(e);
            // Most level geometry never moves: its frame is only worked out when it did.
            if (!e.in_world || e.owner || e.desc.position != e.placed_position || e.desc.rotation != e.placed_rotation)
                e.frame = shape_frame(e);
            BodyEntry* owner = e.character ? nullptr : attached_entry(c);
            const bool wants_concave = e.desc.kind == ColliderShapeKind::mesh && !e.desc.convex;
            // A moving body cannot carry a concave mesh: it gets the hull.
            const bool forced_convex = wants_concave && owner && !owner->rb->isKinematic;
            if (forced_convex && !e.warned_convex) {
                e.warned_convex = true;
                engine.log().warning(fmt::format(
                    "MeshCollider on '{}': a non-convex mesh on a moving rigid body collides as its convex hull",
                    c.game_object().path()));
            }
            e.concave = wants_concave && !forced_convex;
            BodyEntry* member = owner && !e.trigger && !e.concave ? owner : nullptr;
            set_owner(e, owner);

            const ShapeKey key = key_of(e.desc, e.concave);
            const bool reshape = !e.has_key || !(key == e.key);
            if (member != e.member || reshape) {
                if (e.member) e.member->dirty = true;
                if (member) member->dirty = true;
            }
            if (member != e.member) {
                if (e.member) std::erase(e.member->children, &e);
                if (member) member->children.push_back(&e);
                e.member = member;
            }
            if (reshape) {
                leave_standalone(e);
                if (e.shape) retired.push_back(std::move(e.shape));
                e.shape = make_shape(e, e.desc, e.concave);
                e.key = key;
                e.has_key = true;
            }
            if (e.member || !e.shape) {
                leave_standalone(e);
                continue;
            }
            int group = g_static;
            if (e.character) group = g_character;
            else if (e.trigger) group = owner ? g_trigger_body : g_trigger_static;
            else if (owner) group = g_kinematic; // a concave part riding a kinematic body
            place_standalone(e, group);
        }

        // Bodies: structure, settings, poses, velocities and forces.
        for (auto& up : bodies) {
            BodyEntry& b = *up;
            Rigidbody& rb = *b.rb;
            const GameObject& o = rb.game_object();
            const std::uint64_t stamp = o.transform_stamp();
            // A sleeping body nobody touched costs nothing more than this look.
            if (!structure_changed && b.body && b.in_world && !b.dirty && !b.kinematic && !b.body->isActive() &&
                stamp == b.seen_stamp && rb.velocity == b.written_vel && rb.angularVelocity == b.written_ang &&
                !rb.isKinematic && rb.mass == b.mass && !settings_changed(b, rb, self.gravity) && rb.pending_.empty() &&
                !rb.wake_)
                continue;
            quiet = false;
            if (!finite(o.position()) || !finite(o.rotation())) continue; // its colliders are out too
            if (!finite(rb.velocity)) rb.velocity = b.written_vel;
            if (!finite(rb.angularVelocity)) rb.angularVelocity = b.written_ang;
            if (b.dirty || !b.body || rb.isKinematic != b.kinematic || rb.mass != b.mass) {
                rebuild_body(b);
            } else {
                if (settings_changed(b, rb, self.gravity)) apply_settings(b);
                sync_children(b);
                sync_pose(b);
            }
            btRigidBody& body = *b.body;
            if (!b.kinematic) {
                if (rb.velocity != b.written_vel) {
                    body.setLinearVelocity(bt(rb.velocity));
                    body.activate(true);
                    b.written_vel = rb.velocity;
                }
                if (rb.angularVelocity != b.written_ang) {
                    body.setAngularVelocity(bt(rb.angularVelocity));
                    body.activate(true);
                    b.written_ang = rb.angularVelocity;
                }
                if (stepping) apply_forces(b, step_seconds);
            } else {
                rb.pending_.clear();
            }
            if (rb.wake_) {
                body.activate(true);
                rb.wake_ = false;
            }
            b.seen_stamp = o.transform_stamp();
        }

        for (auto& j : joints) sync_joint(*j);
        retired.clear();
        structure_changed = false;
        synced_frame = engine.time().frame_count();
        synced_step = steps;
    }

    void sync_children(BodyEntry& b) {
        const btTransform frame = body_frame(b);
        bool changed = false;
        for (ColliderEntry* c : b.in_compound) {
            const btTransform local = frame.inverseTimes(c->frame);
            if (same_place(local, c->child_local)) continue;
            if (b.direct) {
                rebuild_body(b); // the collider moved off the centre: a compound after all
                return;
            }
            c->child_local = local;
            b.compound->updateChildTransform(c->child_index, local, false);
            changed = true;
        }
        if (changed) {
            b.compound->recalculateLocalAabb();
            if (b.in_world) world.updateSingleAabb(b.body.get());
        }
    }

    void sync_pose(BodyEntry& b) {
        const GameObject& o = b.rb->game_object();
        btRigidBody& body = *b.body;
        if (b.kinematic) {
            const btTransform t = body_frame(b);
            if (same_pose(t, body.getWorldTransform())) return;
            body.setWorldTransform(t); // the step works out its velocity from the move
            world.updateSingleAabb(&body);
            return;
        }
        const vec3 p = o.position();
        const quat r = o.rotation();
        if (!moved(p, b.written_pos) && !turned(r, b.written_rot)) return;
        // Moved by code: the body goes where the object is.
        const btTransform t = body_frame(b);
        body.setWorldTransform(t);
        body.setInterpolationWorldTransform(t);
        body.activate(true);
        world.updateSingleAabb(&body);
        b.written_pos = p;
        b.written_rot = r;
    }

    void apply_forces(BodyEntry& b, float dt) {
        Rigidbody& rb = *b.rb;
        if (rb.pending_.empty()) return;
        btRigidBody& body = *b.body;
        const float mass = std::max(rb.mass, min_mass);
        for (const Rigidbody::PendingForce& f : rb.pending_) {
            if (!finite(f.value) || (f.at_position && !finite(f.position))) continue;
            if (f.torque) {
                const btVector3 t = bt(f.value);
                switch (f.mode) {
                case ForceMode::Force: body.applyTorqueImpulse(t * dt); break;
                case ForceMode::Impulse: body.applyTorqueImpulse(t); break;
                case ForceMode::Acceleration: body.setAngularVelocity(body.getAngularVelocity() + t * dt); break;
                case ForceMode::VelocityChange: body.setAngularVelocity(body.getAngularVelocity() + t); break;
                }
                continue;
            }
            float k = 1.f;
            switch (f.mode) {
            case ForceMode::Force: k = dt; break;
            case ForceMode::Acceleration: k = mass * dt; break;
            case ForceMode::Impulse: k = 1.f; break;
            case ForceMode::VelocityChange: k = mass; break;
            }
            const btVector3 j = bt(f.value) * k;
            if (f.at_position) body.applyImpulse(j, bt(f.position) - body.getCenterOfMassPosition());
            else body.applyCentralImpulse(j);
        }
        rb.pending_.clear();
        body.activate(true);
    }

    void sync_joint(JointEntry& j) {
        HingeJoint& h = *j.joint;
        BodyEntry* a = nullptr;
        if (Rigidbody* rb = h.game_object().get_component<Rigidbody>())
            if (auto it = body_index.find(rb); it != body_index.end()) a = it->second;
        BodyEntry* b = nullptr;
        const bool wants_other = h.connectedBody.token() != nullptr;
        if (Rigidbody* other = h.connectedBody.get())
            if (auto it = body_index.find(other); it != body_index.end()) b = it->second;
        // A connected body that is gone (or not simulated) frees this one.
        const bool possible = a && a->body && a->in_world && (!wants_other || (b && b->body && b->in_world)) && a != b;
        if (j.constraint && (!possible || j.a != a || j.b != b)) drop_constraint(j);
        if (!possible || j.constraint) return;

        const GameObject& o = h.game_object();
        const vec3 anchor = o.transform_point(h.anchor);
        vec3 axis = o.transform_direction(h.axis);
        if (glm::dot(axis, axis) < 1e-12f) axis = o.right();
        axis = glm::normalize(axis);
        // A frame at the anchor whose z is the hinge axis, in world space.
        const btVector3 z = bt(axis);
        btVector3 x, y;
        btPlaneSpace1(z, x, y);
        btMatrix3x3 basis(x.x(), y.x(), z.x(), x.y(), y.y(), z.y(), x.z(), y.z(), z.z());
        const btTransform world_frame(basis, bt(anchor));
        const btTransform in_a = a->body->getWorldTransform().inverse() * world_frame;
        if (b) {
            const btTransform in_b = b->body->getWorldTransform().inverse() * world_frame;
            j.constraint = std::make_unique<btHingeConstraint>(*a->body, *b->body, in_a, in_b);
        } else {
            j.constraint = std::make_unique<btHingeConstraint>(*a->body, in_a);
        }
        if (h.useLimits) j.constraint->setLimit(glm::radians(h.minAngle), glm::radians(h.maxAngle));
        world.addConstraint(j.constraint.get(), !h.enableCollision);
        j.a = a;
        j.b = b;
        a->body->activate(true);
        if (b) b->body->activate(true);
    }

    // The world counts as in sync after its step: the first ray of a frame
    // does not go over every collider again. Colliders added or removed
    // since are taken in; sync_transforms() takes in everything.
    void ensure_synced() {
        if (structure_changed) sync(0.f, false);
    }

    // ---- the step -------------------------------------------------------------------------
    void simulate(float dt) {
        sync(dt, true);
        if (quiet) {
            // Everything asleep and untouched: the step would move nothing and
            // begin no contact.
            ++steps;
            synced_step = steps;
            return;
        }
        for (auto& b : bodies)
            if (b->body && !b->kinematic) b->impact_velocity = gl(b->body->getLinearVelocity());
        world.stepSimulation(dt, 0, dt);
        ++steps;
        for (auto& b : bodies)
            if (b->body && b->kinematic) b->impact_velocity = gl(b->body->getLinearVelocity());
        write_back();
        gather_contacts();
        synced_step = steps; // the world matches the objects again
    }

    void write_back() {
        if (depth_order_stale || by_depth.size() != bodies.size()) {
            by_depth.clear();
            for (auto& b : bodies) by_depth.push_back(b.get());
            depth_order_stale = false;
        }
        bool sorted = true;
        for (std::size_t i = 0; i < by_depth.size(); ++i) {
            int d = 0;
            for (const GameObject* o = by_depth[i]->rb->game_object().parent(); o; o = o->parent()) ++d;
            by_depth[i]->depth = d;
            if (i > 0 && by_depth[i - 1]->depth > d) sorted = false;
        }
        // Parents first, so a child's world pose is set against its parent's new one.
        if (!sorted)
            std::stable_sort(by_depth.begin(), by_depth.end(),
                             [](const BodyEntry* x, const BodyEntry* y) { return x->depth < y->depth; });
        bool any_written = false;
        for (BodyEntry* b : by_depth) {
            b->written_this_step = false;
            if (!b->body || !b->in_world || b->kinematic || !b->body->isActive()) continue;
            b->written_this_step = any_written = true;
            btRigidBody& body = *b->body;
            GameObject& o = b->rb->game_object();
            const btTransform& t = body.getWorldTransform();
            const quat r = glm::normalize(gl(t.getRotation()));
            o.set_rotation(r);
            o.set_position(gl(t.getOrigin()) - r * b->com);
            b->written_pos = o.position();
            b->written_rot = o.rotation();
            b->seen_stamp = o.transform_stamp();
            b->written_vel = b->rb->velocity = gl(body.getLinearVelocity());
            b->written_ang = b->rb->angularVelocity = gl(body.getAngularVelocity());
            // The broad phase would otherwise hold the pre-step box until the next step.
            world.updateSingleAabb(&body);
        }
        if (any_written) place_riders();
    }

    // Triggers carried by a body that just moved are objects of their own:
    // they go to the body's new pose now, so the queries after the step
    // (which count as synced) meet them there.
    void place_riders() {
        for (auto& up : colliders) {
            ColliderEntry& e = *up;
            if (!e.in_world || e.member || !e.owner || !e.owner->written_this_step) continue;
            const ColliderShape s = e.collider->world_shape();
            if (!finite(s.position) || !finite(s.rotation)) continue; // the next sync takes it out
            e.desc.position = s.position;
            e.desc.rotation = s.rotation;
            e.frame = shape_frame(e);
            place_standalone(e, e.group);
        }
    }

    static vec3 velocity_of(const ColliderEntry& e) {
        if (e.character) return static_cast<const CharacterController*>(e.collider)->velocity;
        if (e.owner) return e.owner->impact_velocity;
        return vec3(0.f);
    }

    void gather_contacts() {
        touching_now.clear();
        fresh.clear();
        const int n = dispatcher.getNumManifolds();
        for (int i = 0; i < n; ++i) {
            const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            const int points = m->getNumContacts();
            if (points == 0) continue;
            // Most manifolds hold one pair of colliders (compounds may hold several):
            // a pair already known to touch is settled by its first point.
            const ColliderEntry* settled_a = nullptr;
            const ColliderEntry* settled_b = nullptr;
            for (int k = 0; k < points; ++k) {
                const btManifoldPoint& pt = m->getContactPoint(k);
                ColliderEntry* a = resolve(m->getBody0(), pt.m_index0);
                ColliderEntry* b = resolve(m->getBody1(), pt.m_index1);
                if (!a || !b || a == b || (a == settled_a && b == settled_b)) continue;
                const bool trigger = a->trigger || b->trigger;
                if (!trigger && !a->owner && !b->owner) continue;
                const PairKey key = pair_key(a->id, b->id);
                // The manifold keeps points up to a couple of centimetres apart: a
                // pair begins on a point that touches, and stays touching while the
                // manifold keeps any (a resting body's points come and go).
                if (std::binary_search(touching.begin(), touching.end(), key)) {
                    touching_now.push_back(key);
                    settled_a = a;
                    settled_b = b;
                    continue;
                }
                if (pt.getDistance() > touch_distance) continue;
                touching_now.push_back(key);
                std::size_t index = event_count;
                auto it = std::find_if(fresh.begin(), fresh.end(), [&](const auto& f) { return f.first == key; });
                if (it != fresh.end()) {
                    index = it->second;
                } else {
                    fresh.emplace_back(key, index);
                    if (event_count == events.size()) events.emplace_back();
                    PendingEvent& ev = events[event_count++];
                    ev.contacts.clear();
                    ev.trigger = trigger;
                    ev.a = Ref<Collider>(a->collider);
                    ev.b = Ref<Collider>(b->collider);
                    ev.velocity_a = velocity_of(*a);
                    ev.velocity_b = velocity_of(*b);
                    record(trigger, *a, *b);
                }
                PendingEvent& ev = events[index];
                Contact c{gl(pt.getPositionWorldOnA()), gl(pt.getPositionWorldOnB()), gl(pt.m_normalWorldOnB)};
                if (ev.a.get() != a->collider) c = {c.on_b, c.on_a, -c.normal_on_b};
                ev.contacts.push_back(c);
            }
        }
        std::sort(touching_now.begin(), touching_now.end());
        touching_now.erase(std::unique(touching_now.begin(), touching_now.end()), touching_now.end());
        touching.swap(touching_now);
    }

    void record(bool trigger, const ColliderEntry& a, const ColliderEntry& b) {
        if (trigger) {
            const ColliderEntry& t = a.trigger ? a : b;
            const ColliderEntry& o = &t == &a ? b : a;
            recorded.add_format("trigger {} {}", t.collider->game_object().name(), o.collider->game_object().name());
            return;
        }
        const std::string& x = a.collider->game_object().name();
        const std::string& y = b.collider->game_object().name();
        recorded.add_format("collision {} {}", x <= y ? x : y, x <= y ? y : x);
    }

    // ---- delivery -------------------------------------------------------------------------
    // The objects told about a collider's contacts: its own, and its body's.
    static void targets_of(const Collider& c, GameObject* out[2]) {
        out[0] = &c.game_object();
        out[1] = nullptr;
        if (Rigidbody* rb = c.attached_rigidbody())
            if (&rb->game_object() != out[0]) out[1] = &rb->game_object();
    }

    template <class Call>
    void call_hooks(const PendingEvent& ev, const Collider& side, Hook hook, Call&& call) {
        GameObject* objects[2];
        targets_of(side, objects);
        for (GameObject* o : objects) {
            if (!o || !o->alive()) continue;
            for (const Ref<Component>& r : HookSnapshot(*o, hook)) {
                Component* c = r.get();
                if (!c) continue;
                if (!ev.a.get() || !ev.b.get()) return;
                engine.guarded(*c, [&] { call(*c); });
            }
        }
    }

    void deliver() {
        if (event_count == 0) return;
        // The batch is taken out whole, the lists trading places so both keep their entries.
        events.swap(delivering);
        const std::size_t count = event_count;
        event_count = 0;
        for (std::size_t i = 0; i < count; ++i) {
            PendingEvent& ev = delivering[i];
            Collider* a = ev.a.get();
            Collider* b = ev.b.get();
            if (!a || !b) continue;
            if (ev.trigger) {
                call_hooks(ev, *a, Hook::trigger_enter, [&](Component& c) { c.on_trigger_enter(*ev.b.get()); });
                if (ev.a.get() && ev.b.get())
                    call_hooks(ev, *ev.b.get(), Hook::trigger_enter,
                               [&](Component& c) { c.on_trigger_enter(*ev.a.get()); });
                continue;
            }
            for (int side = 0; side < 2; ++side) {
                Collider* self_c = side == 0 ? ev.a.get() : ev.b.get();
                Collider* other = side == 0 ? ev.b.get() : ev.a.get();
                if (!self_c || !other) break;
                Collision& col = delivered;
                col.contacts.clear();
                col.collider = other;
                col.game_object = &other->game_object();
                col.rigidbody = other->attached_rigidbody();
                col.relative_velocity = side == 0 ? ev.velocity_b - ev.velocity_a : ev.velocity_a - ev.velocity_b;
                for (const Contact& k : ev.contacts) {
                    if (side == 0) col.contacts.push_back({k.on_b, safe_normal(k.normal_on_b)});
                    else col.contacts.push_back({k.on_a, safe_normal(-k.normal_on_b)});
                }
                call_hooks(ev, *self_c, Hook::collision_begin, [&](Component& c) { c.on_collision_begin(col); });
            }
        }
        for (std::size_t i = 0; i < count; ++i) {
            // Let go of the handles; the contact lists keep their capacity.
            delivering[i].a = nullptr;
            delivering[i].b = nullptr;
        }
    }

    static vec3 safe_normal(vec3 n) {
        const float len = glm::length(n);
        return len > 1e-12f ? n / len : vec3_up;
    }

    // ---- queries --------------------------------------------------------------------------
    static bool inside(const ColliderEntry& e, const btVector3& p) {
        if (!e.shape) return false;
        btTransform t;
        if (e.member) t = e.member->body->getWorldTransform() * e.child_local;
        else if (e.in_world) t = e.object->getWorldTransform();
        else return false;
        const btVector3 l = t.invXform(p);
        const btCollisionShape* s = e.shape.get();
        switch (s->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const btVector3 h = static_cast<const btBoxShape*>(s)->getHalfExtentsWithMargin();
            return std::abs(l.x()) <= h.x() && std::abs(l.y()) <= h.y() && std::abs(l.z()) <= h.z();
        }
        case SPHERE_SHAPE_PROXYTYPE: return l.length() <= static_cast<const btSphereShape*>(s)->getRadius();
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* c = static_cast<const btCapsuleShape*>(s);
            const int up = c->getUpAxis();
            btVector3 q(0, 0, 0); // nearest point of the inner segment
            q[up] = std::clamp(l[up], -c->getHalfHeight(), c->getHalfHeight());
            return (l - q).length() <= c->getRadius();
        }
        case CONVEX_HULL_SHAPE_PROXYTYPE: {
            const btConvexPolyhedron* poly = static_cast<const btConvexHullShape*>(s)->getConvexPolyhedron();
            if (!poly || poly->m_faces.size() == 0) return false;
            for (int i = 0; i < poly->m_faces.size(); ++i) {
                const btFace& f = poly->m_faces[i];
                if (f.m_plane[0] * l.x() + f.m_plane[1] * l.y() + f.m_plane[2] * l.z() + f.m_plane[3] > 1e-5f)
                    return false;
            }
            return true;
        }
        default: return false; // meshes: only their outward faces are seen
        }
    }

    void fill_hit(RaycastHit& hit, const ColliderEntry& e, vec3 point, vec3 normal, float distance) const {
        hit.point = point;
        hit.normal = safe_normal(normal);
        hit.distance = distance;
        hit.collider = e.collider;
        hit.object = &e.collider->game_object();
        hit.rigidbody = e.owner ? e.owner->rb : nullptr;
        hit.body_object = hit.rigidbody ? &hit.rigidbody->game_object() : hit.object;
    }

    // ---- ray narrow phase ------------------------------------------------------------
    // Boxes, spheres and capsules are tested exactly (Bullet's convex casts
    // round box corners off by the collision margin); hulls and meshes go
    // through Bullet's own single-shape test.
    struct RayHit {
        float t = std::numeric_limits<float>::infinity();
        vec3 normal{0.f, 1.f, 0.f};
        const ColliderEntry* entry = nullptr;
    };

    static bool ray_sphere(vec3 o, vec3 d, vec3 centre, float r, float& t) {
        const vec3 m = o - centre;
        const float b = glm::dot(m, d);
        const float c = glm::dot(m, m) - r * r;
        const float disc = b * b - c;
        if (disc < 0.f) return false;
        t = -b - std::sqrt(disc);
        return t >= 0.f;
    }

    // A ray (unit direction, local space) against one shape; false on a miss.
    static bool ray_shape(const btCollisionShape& shape, vec3 o, vec3 d, float max_t, float& t, vec3& n) {
        switch (shape.getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const vec3 h = gl(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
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
            if (axis < 0) return false; // starts inside
            t = t_in;
            n = vec3(0.f);
            n[axis] = d[axis] > 0.f ? -1.f : 1.f;
            return true;
        }
        case SPHERE_SHAPE_PROXYTYPE: {
            const float r = static_cast<const btSphereShape&>(shape).getRadius();
            if (!ray_sphere(o, d, vec3(0.f), r, t) || t > max_t) return false;
            n = (o + d * t) / r;
            return true;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto& c = static_cast<const btCapsuleShape&>(shape);
            const int up = c.getUpAxis();
            const float h = c.getHalfHeight(), r = c.getRadius();
            float best = std::numeric_limits<float>::infinity();
            // The side, between the end spheres.
            vec3 op = o, dp = d;
            op[up] = dp[up] = 0.f;
            const float qa = glm::dot(dp, dp), qb = glm::dot(op, dp), qc = glm::dot(op, op) - r * r;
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
            for (float end : {-h, h}) {
                vec3 centre(0.f);
                centre[up] = end;
                float te;
                if (ray_sphere(o, d, centre, r, te) && te < best) {
                    best = te;
                    n = (o + d * te - centre) / r;
                }
            }
            if (!(best <= max_t)) return false;
            t = best;
            return true;
        }
        default: return false;
        }
    }

    static bool exact_shape(const btCollisionShape& s) {
        const int type = s.getShapeType();
        return type == BOX_SHAPE_PROXYTYPE || type == SPHERE_SHAPE_PROXYTYPE || type == CAPSULE_SHAPE_PROXYTYPE;
    }

    // Bullet's test of one hull or mesh, nearest front-face hit.
    static bool ray_bullet(const btCollisionObject* object, const btCollisionShape& shape, const btTransform& t_world,
                           vec3 origin, vec3 d, float length, float& t, vec3& n) {
        struct Nearest : btCollisionWorld::RayResultCallback {
            btVector3 normal{0, 1, 0};
            btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool normal_in_world) override {
                if (r.m_hitFraction >= m_closestHitFraction && m_collisionObject) return m_closestHitFraction;
                m_closestHitFraction = r.m_hitFraction;
                m_collisionObject = r.m_collisionObject;
                normal = r.m_hitNormalLocal;
                normal_world = normal_in_world;
                return m_closestHitFraction;
            }
            bool normal_world = true;
        } cb;
        cb.m_flags = btTriangleRaycastCallback::kF_FilterBackfaces | btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
        const btTransform from(btQuaternion::getIdentity(), bt(origin)), to(btQuaternion::getIdentity(), bt(origin + d * length));
        btCollisionWorld::rayTestSingle(from, to, const_cast<btCollisionObject*>(object), &shape, t_world, cb);
        if (!cb.hasHit()) return false;
        t = cb.m_closestHitFraction * length;
        n = gl(cb.normal_world ? cb.normal : t_world.getBasis() * cb.normal);
        return true;
    }

    struct RayQuery : btBroadphaseRayCallback {
        const QueryFilter& filter;
        vec3 origin, dir;
        float length;
        RayHit best;

        RayQuery(const QueryFilter& f, vec3 o, vec3 d, float len) : filter(f), origin(o), dir(d), length(len) {
            for (int i = 0; i < 3; ++i) {
                m_rayDirectionInverse[i] = d[i] == 0.f ? BT_LARGE_FLOAT : 1.f / d[i];
                m_signs[i] = m_rayDirectionInverse[i] < 0.f;
            }
            m_lambda_max = len;
        }

        void test(const ColliderEntry& e, const btCollisionObject* object, const btTransform& t_world) {
            if (!e.shape || !accepts(e, filter)) return;
            // The eye and muzzle rays start inside the player's own capsule:
            // a ray leaving a collider never meets its inner surface.
            if (inside(e, bt(origin))) return;
            const btCollisionShape& shape = *e.shape;
            float t = 0.f;
            vec3 n(0.f);
            if (exact_shape(shape)) {
                const btTransform inv = t_world.inverse();
                const vec3 lo = gl(inv * bt(origin));
                const vec3 ld = gl(inv.getBasis() * bt(dir));
                if (!ray_shape(shape, lo, ld, std::min(length, best.t), t, n)) return;
                n = gl(t_world.getBasis() * bt(n));
            } else {
                if (!ray_bullet(object, shape, t_world, origin, dir, std::min(length, best.t), t, n)) return;
            }
            if (t >= best.t) return;
            best.t = t;
            best.normal = n;
            best.entry = &e;
        }

        bool process(const btBroadphaseProxy* proxy) override {
            const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            const Proxy* p = proxy_of(object);
            if (!p || !accepts_proxy(proxy, filter)) return true;
            if (!p->is_body) {
                test(*static_cast<const ColliderEntry*>(p), object, object->getWorldTransform());
                return true;
            }
            const auto* b = static_cast<const BodyEntry*>(p);
            for (const ColliderEntry* c : b->in_compound)
                test(*c, object, object->getWorldTransform() * c->child_local);
            return true;
        }
    };

    bool raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, const QueryFilter& f) {
        const float len = glm::length(direction);
        if (!(len > 1e-12f) || !(max_distance > 0.f) || !std::isfinite(origin.x) || !std::isfinite(origin.y) ||
            !std::isfinite(origin.z) || !std::isfinite(len))
            return false;
        ensure_synced();
        if (colliders.empty()) return false;
        const vec3 d = direction / len;
        // An endless ray stops where the world's contents end.
        btVector3 lo, hi;
        broadphase.getBroadphaseAabb(lo, hi);
        float t_in = 0.f, t_out = max_distance;
        for (int i = 0; i < 3; ++i) {
            const float o = origin[i], v = d[i];
            const float a = lo[i] - 1.f, b = hi[i] + 1.f;
            if (std::abs(v) < 1e-12f) {
                if (o < a || o > b) return false;
                continue;
            }
            float t0 = (a - o) / v, t1 = (b - o) / v;
            if (t0 > t1) std::swap(t0, t1);
            t_in = std::max(t_in, t0);
            t_out = std::min(t_out, t1);
        }
        if (t_in > t_out) return false;
        RayQuery q(f, origin, d, t_out);
        broadphase.rayTest(bt(origin), bt(origin + d * t_out), q);
        if (!q.best.entry) return false;
        fill_hit(hit, *q.best.entry, origin + d * q.best.t, q.best.normal, q.best.t);
        return true;
    }

    static btQuaternion capsule_rotation(vec3 axis) {
        // Bullet's capsule runs along y.
        const float len = glm::length(axis);
        if (len < 1e-6f) return btQuaternion::getIdentity();
        const btVector3 a = bt(axis / len);
        const btVector3 y(0, 1, 0);
        if (a.dot(y) < -0.9999f) return btQuaternion(btVector3(1, 0, 0), SIMD_PI);
        return shortestArcQuat(y, a);
    }

    bool capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                      const QueryFilter& f) {
        const float len = glm::length(direction);
        if (!(len > 1e-12f) || !(max_distance > 0.f) || !std::isfinite(max_distance) || !(radius > 0.f)) return false;
        ensure_synced();
        const vec3 d = direction / len;
        btCapsuleShape shape(radius, glm::length(p2 - p1));
        const btQuaternion rot = capsule_rotation(p2 - p1);
        const vec3 centre = (p1 + p2) * 0.5f;
        const btTransform from(rot, bt(centre)), to(rot, bt(centre + d * max_distance));

        struct Callback : btCollisionWorld::ConvexResultCallback {
            const QueryFilter& filter;
            btVector3 dir;
            ColliderEntry* best = nullptr;
            btVector3 normal{0, 1, 0}, point{0, 0, 0};
            Callback(const QueryFilter& f, btVector3 d) : filter(f), dir(d) {}
            bool needsCollision(btBroadphaseProxy* p) const override { return accepts_proxy(p, filter); }
            btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normal_in_world) override {
                const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
                const Proxy* p = proxy_of(r.m_hitCollisionObject);
                ColliderEntry* e = resolve(r.m_hitCollisionObject, p && p->is_body ? child : -1);
                if (!e || !accepts(*e, filter)) return m_closestHitFraction;
                btVector3 n = normal_in_world
                                  ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
                if (n.length2() < 1e-12f) return m_closestHitFraction;
                n.normalize();
                if (n.dot(dir) > -1e-3f) return m_closestHitFraction; // moving away from it, or along it
                if (r.m_hitFraction >= m_closestHitFraction && best) return m_closestHitFraction;
                m_closestHitFraction = r.m_hitFraction;
                best = e;
                normal = n;
                point = r.m_hitPointLocal;
                return m_closestHitFraction;
            }
        };
        Callback cb(f, bt(d));
        world.convexSweepTest(&shape, from, to, cb, 0.f);
        if (!cb.best) return false;
        fill_hit(hit, *cb.best, gl(cb.point), gl(cb.normal), cb.m_closestHitFraction * max_distance);
        return true;
    }

    vec3 capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f) {
        if (!(radius > 0.f)) return vec3(0.f);
        ensure_synced();
        btCapsuleShape shape(radius, glm::length(p2 - p1));
        btCollisionObject probe;
        probe.setCollisionShape(&shape);
        const btQuaternion rot = capsule_rotation(p2 - p1);
        const vec3 centre = (p1 + p2) * 0.5f;

        struct Callback : btCollisionWorld::ContactResultCallback {
            const QueryFilter& filter;
            const btCollisionObject* probe;
            float deepest = 0.f;
            btVector3 push{0, 0, 0};
            Callback(const QueryFilter& f, const btCollisionObject* p) : filter(f), probe(p) {}
            bool needsCollision(btBroadphaseProxy* p) const override { return accepts_proxy(p, filter); }
            btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int i0,
                                     const btCollisionObjectWrapper* w1, int, int i1) override {
                const bool probe_is_a = w0->getCollisionObject() == probe;
                const btCollisionObject* other = probe_is_a ? w1->getCollisionObject() : w0->getCollisionObject();
                const Proxy* p = proxy_of(other);
                ColliderEntry* e = resolve(other, p && p->is_body ? (probe_is_a ? i1 : i0) : -1);
                if (!e || !accepts(*e, filter)) return 0;
                const float d = cp.getDistance();
                if (d < deepest) {
                    deepest = d;
                    push = probe_is_a ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
                }
                return 0;
            }
        };
        vec3 total(0.f);
        for (int round = 0; round < 4; ++round) {
            probe.setWorldTransform(btTransform(rot, bt(centre + total)));
            Callback cb(f, &probe);
            world.contactTest(&probe, cb);
            if (cb.deepest > -1e-4f || cb.push.length2() < 1e-12f) break;
            total += gl(cb.push.normalized()) * (-cb.deepest + 1e-4f);
        }
        return total;
    }
};

// ---- PhysicsWorld ---------------------------------------------------------------------------
PhysicsWorld::PhysicsWorld(Engine& engine) : impl_(std::make_unique<Impl>(engine, *this)) {}

PhysicsWorld::~PhysicsWorld() = default;

bool PhysicsWorld::raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance,
                           unsigned layer_mask) const {
    QueryFilter f;
    f.layer_mask = layer_mask;
    f.hit_triggers = queries_hit_triggers;
    return impl_->raycast(origin, direction, hit, max_distance, f);
}

bool PhysicsWorld::raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance,
                           const QueryFilter& filter) const {
    return impl_->raycast(origin, direction, hit, max_distance, filter);
}

bool PhysicsWorld::capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance, RaycastHit& hit,
                                const QueryFilter& filter) const {
    return impl_->capsule_cast(p1, p2, radius, direction, max_distance, hit, filter);
}

vec3 PhysicsWorld::capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& filter) const {
    return impl_->capsule_depenetration(p1, p2, radius, filter);
}

void PhysicsWorld::sync_transforms() { impl_->sync(0.f, false); }

std::vector<std::string> PhysicsWorld::recorded() const {
    return impl_->recorded.lines();
}

void PhysicsWorld::simulate(float step_seconds) {
    if (step_seconds > 0.f) impl_->simulate(step_seconds);
}

void PhysicsWorld::deliver_events() { impl_->deliver(); }

void PhysicsWorld::object_destroyed(GameObject& object) {
    // The components leave through on_disabled; this catches any that did
    // not (a hook that threw, say), before their memory goes.
    for (const auto& c : object.components()) {
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->world_ == this) remove(*col);
        else if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->world_ == this) remove(*rb);
        else if (auto* j = dynamic_cast<HingeJoint*>(c.get()); j && j->world_ == this) remove(*j);
    }
}

void PhysicsWorld::add(Collider& c) {
    if (c.game_object().is_template()) return;
    impl_->add_collider(c);
    c.world_ = this;
}

void PhysicsWorld::remove(Collider& c) {
    impl_->remove_collider(c);
    c.world_ = nullptr;
}

void PhysicsWorld::forget(Collider& c) {
    impl_->forget_collider(c);
    c.world_ = nullptr;
}

void PhysicsWorld::add(Rigidbody& b) {
    if (b.game_object().is_template()) return;
    impl_->add_body(b);
    b.world_ = this;
}

void PhysicsWorld::remove(Rigidbody& b) {
    impl_->remove_body(b);
    b.world_ = nullptr;
}

void PhysicsWorld::add(HingeJoint& j) {
    if (j.game_object().is_template()) return;
    impl_->add_joint(j);
    j.world_ = this;
}

void PhysicsWorld::remove(HingeJoint& j) {
    impl_->remove_joint(j);
    j.world_ = nullptr;
}

std::size_t PhysicsWorld::collider_count() const { return impl_->colliders.size(); }
std::size_t PhysicsWorld::body_count() const { return impl_->bodies.size(); }
std::size_t PhysicsWorld::joint_count() const { return impl_->joints.size(); }

bool raycast(Engine& e, vec3 origin, vec3 direction, RaycastHit& hit, float max_distance, unsigned layer_mask) {
    const PhysicsWorld* w = e.system<PhysicsWorld>();
    return w && w->raycast(origin, direction, hit, max_distance, layer_mask);
}

// Before the systems that react to contacts or cast rays in the same phase.
ENGINE_SYSTEM(PhysicsWorld, 20);

[[maybe_unused]] static const bool physics_recorder = register_recorder("physics", [](Engine& e) {
    const PhysicsWorld* w = e.system<PhysicsWorld>();
    return w ? w->recorded() : std::vector<std::string>{};
});

} // namespace engine
