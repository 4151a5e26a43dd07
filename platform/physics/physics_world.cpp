#include "platform/physics/internal/physics_world_impl.h"

#include <cmath>
#include <limits>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/internal/block_pool.h"
#include "platform/physics/rigidbody.h"

namespace engine {

using namespace physics_internal;

// ---- room for contacts ------------------------------------------------------------------
// Contacts take memory as they begin: a pair in the broad phase, a collision
// algorithm and a manifold for it, a place in the dispatcher's list. A
// scene's peak is made room for once its colliders are in, so the play that
// follows (monsters bunching up round the player, boxes piling) reaches it
// without taking memory mid-frame.
namespace physics_internal {

// Bullet's own pools come with the world, before any scene: sized for what
// most scenes need. A bigger scene's extra comes from the physics pool,
// made ahead by make_contact_room().
btDefaultCollisionConstructionInfo contact_pools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 4096;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 4096;
    return info;
}

} // namespace physics_internal

namespace {
// Pairs made room for per collider: a hundred monsters standing in one
// another round the player hold about that many after minutes of it.
constexpr int pairs_per_collider = 12;

// Takes `count` blocks through Bullet's allocator and gives them back: the
// physics pool keeps them in its free lists for Bullet's next asks.
void prime_blocks(std::size_t bytes, int count) {
    if (count <= 0) return;
    std::vector<void*> blocks(static_cast<std::size_t>(count));
    for (void*& b : blocks) b = btAlignedAlloc(bytes, 16);
    for (void* b : blocks) btAlignedFree(b);
}
} // namespace

// Once the colliders are in (the first step after a load), and again when
// they grow by an eighth: instantiating takes memory anyway. Returns whether
// it did, for the step that follows to size the solver (see simulate below).
bool PhysicsWorld::Impl::make_contact_room() {
    const std::size_t colliders = mirror.colliders().size();
    if (colliders <= contact_room) return false;
    contact_room = colliders + colliders / 8;
    const int pairs = static_cast<int>(std::min<std::size_t>(contact_room * pairs_per_collider, 1 << 24));
    pair_cache.reserve(pairs);
    dispatcher.reserve_manifolds(pairs);
    // The tables of touching pairs are kept with room for every pair.
    contacts.keep_room(static_cast<std::size_t>(pairs));
    // Ray and sweep tests walk the broad phase's trees with a stack of nodes,
    // which a tree of n leaves never fills past 2n.
    const int nodes = static_cast<int>(std::min<std::size_t>(2 * contact_room + 128, 1 << 24));
    for (int i = 0; i < broadphase.m_rayTestStacks.size(); ++i)
        if (broadphase.m_rayTestStacks[i].capacity() < nodes) broadphase.m_rayTestStacks[i].reserve(nodes);
    // Past Bullet's pools, manifolds and algorithms come from the physics
    // pool (when there is one: not under AddressSanitizer).
    if (!physics_pool::install()) return true;
    const int manifolds = pairs - dispatcher.pooled_manifolds();
    prime_blocks(sizeof(btPersistentManifold), manifolds - primed_manifolds);
    primed_manifolds = std::max(primed_manifolds, manifolds);
    const int algorithms = pairs - dispatcher.pooled_algorithms();
    prime_blocks(static_cast<std::size_t>(dispatcher.algorithm_size()), algorithms - primed_algorithms);
    primed_algorithms = std::max(primed_algorithms, algorithms);
    return true;
}

PhysicsWorld::Impl::Impl(Engine& e, PhysicsWorld& s) : engine(e), self(s) {
    world.getPairCache()->setOverlapFilterCallback(&filter);
    world.getDispatchInfo().m_allowedCcdPenetration = 0.001f;
    world.setForceUpdateAllAabbs(false);
}

PhysicsWorld::Impl::~Impl() {
    // Constraints before bodies, bodies and objects before their shapes.
    for (auto& j : mirror.joints())
        if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& b : mirror.bodies())
        if (b->in_world) world.removeRigidBody(b->body.get());
    for (auto& c : mirror.colliders())
        if (c->in_world) world.removeCollisionObject(c->object.get());
    for (auto& c : mirror.colliders()) {
        watch_fields(*c->collider, nullptr);
        c->collider->world_ = nullptr;
    }
    for (auto& b : mirror.bodies()) {
        watch_fields(*b->rb, nullptr);
        b->rb->world_ = nullptr;
    }
    for (auto& j : mirror.joints()) j->joint->world_ = nullptr;
}

void PhysicsWorld::Impl::watch_fields(Component& c, ChangeClock* clock) {
    for (const FieldInfo& f : c.type().fields)
        if (f.watch) f.watch(c, clock);
}

void PhysicsWorld::Impl::add_collider(Collider& c) {
    if (!mirror.add(c)) return;
    watch_fields(c, &field_clock);
    structure_changed = true;
}

void PhysicsWorld::Impl::remove_collider(Collider& c) {
    ColliderEntry* e = mirror.find(c);
    if (!e) return;
    watch_fields(c, nullptr);
    leave_standalone(*e);
    mirror.set_owner(*e, nullptr);
    if (BodyEntry* b = e->member) {
        std::erase(b->children, e);
        e->member = nullptr;
        const GameObject& o = b->rb->game_object();
        // A body whose pose is broken is not rebuilt there; it waits out of the
        // world. Nor is one that goes with its object: taking a scene apart
        // would otherwise take each body out of the world twice.
        if (finite(o.position()) && finite(o.rotation()) && !b->rb->being_destroyed())
            rebuild_body(*b);
        else
            take_out(*b);
    }
    mirror.erase(*e); // frees the shape: nothing refers to it any more
    structure_changed = true;
}

// A collider freed without its hooks (engine teardown): other objects may
// be gone already, so nothing is read from the scene. Nor are its fields let
// go: the collider is being taken apart (its own type's part is gone).
void PhysicsWorld::Impl::forget_collider(Collider& c) {
    ColliderEntry* e = mirror.find(c);
    if (!e) return;
    leave_standalone(*e);
    mirror.set_owner(*e, nullptr);
    if (BodyEntry* b = e->member) {
        if (b->compound && e->shape) b->compound->removeChildShape(e->shape.get());
        if (b->direct && b->body) b->body->setCollisionShape(&b->empty);
        std::erase(b->children, e);
        std::erase(b->in_compound, e);
        b->dirty = true;
    }
    mirror.erase(*e);
    structure_changed = true;
}

void PhysicsWorld::Impl::add_body(Rigidbody& rb) {
    if (!mirror.add(rb)) return;
    watch_fields(rb, &field_clock);
    structure_changed = true;
}

void PhysicsWorld::Impl::remove_body(Rigidbody& rb) {
    BodyEntry* b = mirror.find(rb);
    if (!b) return;
    watch_fields(rb, nullptr);
    for (auto& j : mirror.joints())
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
    mirror.erase(*b);
    structure_changed = true;
}

void PhysicsWorld::Impl::add_joint(HingeJoint& j) {
    if (mirror.add(j)) structure_changed = true;
}

void PhysicsWorld::Impl::remove_joint(HingeJoint& j) {
    JointEntry* e = mirror.find(j);
    if (!e) return;
    drop_constraint(*e);
    mirror.erase(*e);
    structure_changed = true;
}

// Sleeping bodies near a change of the solid world would otherwise hang in the air.
// Asks the broad phase, so taking a scene apart is not quadratic.
void PhysicsWorld::Impl::wake_around(btVector3 lo, btVector3 hi) {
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

void PhysicsWorld::Impl::wake_around(const btCollisionObject& o) {
    btVector3 lo, hi;
    o.getCollisionShape()->getAabb(o.getWorldTransform(), lo, hi);
    wake_around(lo, hi);
}

void PhysicsWorld::Impl::leave_standalone(ColliderEntry& e) {
    if (!e.in_world) return;
    if (!e.trigger && !e.character) wake_around(*e.object);
    world.removeCollisionObject(e.object.get());
    e.in_world = false;
}

// Collider::attached_rigidbody() without a dynamic cast per component:
// this runs for every collider every step.
BodyEntry* PhysicsWorld::Impl::attached_entry(const Collider& c) const {
    if (mirror.bodies().empty()) return nullptr;
    for (const GameObject* o = &c.game_object(); o; o = o->parent())
        for (const auto& comp : o->components()) {
            if (&comp->type() != rigidbody_type || !comp->enabled()) continue;
            if (BodyEntry* b = mirror.find(*static_cast<const Rigidbody*>(comp.get()))) return b;
        }
    return nullptr;
}

// ---- queries ----------------------------------------------------------------------------
// The world counts as in sync after its step: the first ray of a frame
// does not go over every collider again. Colliders added or removed
// since are taken in; sync_transforms() takes in everything.
void PhysicsWorld::Impl::ensure_synced() {
    if (structure_changed) sync(0.f, false);
}

bool PhysicsWorld::Impl::raycast(vec3 origin, vec3 direction, RaycastHit& hit, float max_distance,
                                 const QueryFilter& f) {
    // The index checks the ray itself; one that is no ray asks for no sync.
    if (structure_changed) {
        if (!QueryIndex::valid_ray(origin, direction, max_distance)) return false;
        sync(0.f, false);
    }
    if (mirror.colliders().empty()) return false;
    return queries.raycast(origin, direction, hit, max_distance, f);
}

bool PhysicsWorld::Impl::capsule_cast(vec3 p1, vec3 p2, float radius, vec3 direction, float max_distance,
                                      RaycastHit& hit, const QueryFilter& f) {
    const float len = glm::length(direction);
    if (!(len > 1e-12f) || !(max_distance > 0.f) || !std::isfinite(max_distance) || !(radius > 0.f)) return false;
    ensure_synced();
    return queries.capsule_cast(p1, p2, radius, direction, max_distance, hit, f);
}

vec3 PhysicsWorld::Impl::capsule_depenetration(vec3 p1, vec3 p2, float radius, const QueryFilter& f) {
    if (!(radius > 0.f)) return vec3(0.f);
    ensure_synced();
    return queries.capsule_depenetration(p1, p2, radius, f);
}

// ---- PhysicsWorld ---------------------------------------------------------------------------
// The pool is normally in place from start-up already; asking here also
// keeps it linked into every program that has a physics world.
PhysicsWorld::PhysicsWorld(Engine& engine)
    : impl_((physics_pool::install(), std::make_unique<Impl>(engine, *this))) {}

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

std::vector<std::string> PhysicsWorld::recorded() const { return impl_->recorded.lines(); }

// The solver gathers islands into batches and keeps its lists (bodies,
// contacts, constraints) as long as the longest batch yet. The step after the
// contact room is made solves every island in one batch: islands do not act
// on each other, so the result is the same, and the lists take room for the
// whole scene at once, when nearly everything in it is still awake.
void PhysicsWorld::simulate(float step_seconds) {
    if (step_seconds <= 0.f) return;
    if (!impl_->make_contact_room()) {
        impl_->simulate(step_seconds);
        return;
    }
    btContactSolverInfo& info = impl_->world.getSolverInfo();
    const int batch = info.m_minimumSolverBatchSize;
    info.m_minimumSolverBatchSize = std::numeric_limits<int>::max();
    impl_->simulate(step_seconds);
    info.m_minimumSolverBatchSize = batch;
}

void PhysicsWorld::deliver_events() { impl_->deliver(); }

void PhysicsWorld::object_destroyed(GameObject& object) {
    // The components leave through on_disabled; this catches any that did
    // not (a hook that threw, say), before their memory goes.
    for (const auto& c : object.components()) {
        if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->world_ == this)
            remove(*col);
        else if (auto* rb = dynamic_cast<Rigidbody*>(c.get()); rb && rb->world_ == this)
            remove(*rb);
        else if (auto* j = dynamic_cast<HingeJoint*>(c.get()); j && j->world_ == this)
            remove(*j);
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

const ChangeClock& PhysicsWorld::field_changes() const { return impl_->field_clock; }
void PhysicsWorld::note_field_change() { impl_->field_clock.tick(); }

std::size_t PhysicsWorld::collider_count() const { return impl_->mirror.colliders().size(); }
std::size_t PhysicsWorld::body_count() const { return impl_->mirror.bodies().size(); }
std::size_t PhysicsWorld::joint_count() const { return impl_->mirror.joints().size(); }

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
