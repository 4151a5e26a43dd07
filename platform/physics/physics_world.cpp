#include "platform/physics/physics_world_impl.h"

#include <limits>

#include <fmt/format.h>

#include "platform/core/engine.h"
#include "platform/core/registry.h"
#include "platform/physics/block_pool.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigidbody.h"

namespace engine {

using namespace physics_internal;

namespace {
// Removal in O(1): the last entry takes the freed slot. Entries know their slot.
template <class Entries> void erase_slot(Entries& entries, std::size_t slot) {
    if (slot + 1 != entries.size()) {
        std::swap(entries[slot], entries.back());
        entries[slot]->slot = slot;
    }
    entries.pop_back();
}
} // namespace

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
    if (colliders.size() <= contact_room) return false;
    contact_room = colliders.size() + colliders.size() / 8;
    const int pairs = static_cast<int>(std::min<std::size_t>(contact_room * pairs_per_collider, 1 << 24));
    pair_cache.reserve(pairs);
    dispatcher.reserve_manifolds(pairs);
    // The tables of touching pairs are kept with room for every pair.
    keep_touching_room(static_cast<std::size_t>(pairs));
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
    for (auto& j : joints)
        if (j->constraint) world.removeConstraint(j->constraint.get());
    for (auto& b : bodies)
        if (b->in_world) world.removeRigidBody(b->body.get());
    for (auto& c : colliders)
        if (c->in_world) world.removeCollisionObject(c->object.get());
    for (auto& c : colliders) {
        watch_fields(*c->collider, nullptr);
        c->collider->world_ = nullptr;
    }
    for (auto& b : bodies) {
        watch_fields(*b->rb, nullptr);
        b->rb->world_ = nullptr;
    }
    for (auto& j : joints) j->joint->world_ = nullptr;
}

const GameObject* PhysicsWorld::Impl::object_of(const Proxy* p) {
    if (!p) return nullptr;
    if (p->is_body) return &static_cast<const BodyEntry*>(p)->rb->game_object();
    return &static_cast<const ColliderEntry*>(p)->collider->game_object();
}

const BodyEntry* PhysicsWorld::Impl::owner_of(const Proxy* p) {
    if (!p) return nullptr;
    if (p->is_body) return static_cast<const BodyEntry*>(p);
    return static_cast<const ColliderEntry*>(p)->owner;
}

bool PhysicsWorld::Impl::related(const GameObject& a, const GameObject& b) {
    return &a == &b || a.is_descendant_of(b) || b.is_descendant_of(a);
}

bool PhysicsWorld::Impl::pair_allowed(const Proxy* p0, const Proxy* p1) {
    if (!p0 || !p1) return false;
    const BodyEntry* o0 = owner_of(p0);
    const BodyEntry* o1 = owner_of(p1);
    if (o0 && o0 == o1) return false; // parts of one body
    if (o0 && o1) return !related(o0->rb->game_object(), o1->rb->game_object()); // bones
    if (!o0 && !o1) return !related(*object_of(p0), *object_of(p1)); // one bodiless object tree
    return true;
}

// The collider a contact or query result refers to.
ColliderEntry* PhysicsWorld::Impl::resolve(const btCollisionObject* o, int child_index) {
    Proxy* p = proxy_of(o);
    if (!p) return nullptr;
    if (!p->is_body) return static_cast<ColliderEntry*>(p);
    auto* b = static_cast<BodyEntry*>(p);
    if (child_index < 0 || child_index >= static_cast<int>(b->in_compound.size())) {
        return b->in_compound.size() == 1 ? b->in_compound[0] : nullptr;
    }
    return b->in_compound[static_cast<std::size_t>(child_index)];
}

void PhysicsWorld::Impl::watch_fields(Component& c, ChangeClock* clock) {
    for (const FieldInfo& f : c.type().fields)
        if (f.watch) f.watch(c, clock);
}

void PhysicsWorld::Impl::add_collider(Collider& c) {
    if (collider_index.count(&c)) return;
    watch_fields(c, &field_clock);
    auto e = std::make_unique<ColliderEntry>();
    e->collider = &c;
    e->game_object = &c.game_object();
    e->id = next_collider_id++;
    e->character = dynamic_cast<CharacterController*>(&c) != nullptr;
    e->slot = colliders.size();
    e->object = std::make_unique<btCollisionObject>();
    e->object->setUserPointer(static_cast<Proxy*>(e.get()));
    collider_index[&c] = e.get();
    colliders.push_back(std::move(e));
    structure_changed = true;
}

void PhysicsWorld::Impl::remove_collider(Collider& c) {
    auto it = collider_index.find(&c);
    if (it == collider_index.end()) return;
    ColliderEntry* e = it->second;
    watch_fields(c, nullptr);
    leave_standalone(*e);
    set_owner(*e, nullptr);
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
    const std::size_t slot = e->slot;
    collider_index.erase(it);
    erase_slot(colliders, slot); // frees the shape: nothing refers to it any more
    structure_changed = true;
}

// A collider freed without its hooks (engine teardown): other objects may
// be gone already, so nothing is read from the scene. Nor are its fields let
// go: the collider is being taken apart (its own type's part is gone).
void PhysicsWorld::Impl::forget_collider(Collider& c) {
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
    erase_slot(colliders, slot);
    structure_changed = true;
}

void PhysicsWorld::Impl::add_body(Rigidbody& rb) {
    if (body_index.count(&rb)) return;
    watch_fields(rb, &field_clock);
    auto b = std::make_unique<BodyEntry>();
    b->is_body = true;
    b->rb = &rb;
    b->slot = bodies.size();
    body_index[&rb] = b.get();
    bodies.push_back(std::move(b));
    depth_order_stale = true;
    structure_changed = true;
}

void PhysicsWorld::Impl::remove_body(Rigidbody& rb) {
    auto it = body_index.find(&rb);
    if (it == body_index.end()) return;
    BodyEntry* b = it->second;
    watch_fields(rb, nullptr);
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
    erase_slot(bodies, slot);
    depth_order_stale = true;
    structure_changed = true;
}

void PhysicsWorld::Impl::add_joint(HingeJoint& j) {
    for (auto& e : joints)
        if (e->joint == &j) return;
    auto e = std::make_unique<JointEntry>();
    e->joint = &j;
    joints.push_back(std::move(e));
    structure_changed = true;
}

void PhysicsWorld::Impl::remove_joint(HingeJoint& j) {
    for (std::size_t i = 0; i < joints.size(); ++i) {
        if (joints[i]->joint != &j) continue;
        drop_constraint(*joints[i]);
        joints.erase(joints.begin() + static_cast<std::ptrdiff_t>(i));
        structure_changed = true;
        return;
    }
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

void PhysicsWorld::Impl::set_owner(ColliderEntry& e, BodyEntry* owner) {
    if (e.owner == owner) return;
    if (e.owner) std::erase(e.owner->owned, &e);
    if (owner) owner->owned.push_back(&e);
    e.owner = owner;
}

// Collider::attached_rigidbody() without a dynamic cast per component:
// this runs for every collider every step.
BodyEntry* PhysicsWorld::Impl::attached_entry(const Collider& c) const {
    if (bodies.empty()) return nullptr;
    for (const GameObject* o = &c.game_object(); o; o = o->parent())
        for (const auto& comp : o->components()) {
            if (&comp->type() != rigidbody_type || !comp->enabled()) continue;
            if (auto it = body_index.find(static_cast<const Rigidbody*>(comp.get())); it != body_index.end())
                return it->second;
        }
    return nullptr;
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
