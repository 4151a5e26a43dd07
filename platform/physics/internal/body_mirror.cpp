/*
 * Keeps the entries that tie components to their Bullet objects. Colliders and bodies sit in dense
 * vectors with a hash index from component address to entry; add() files an entry in both, and
 * erase() takes it out and parks it with its index node for reuse. The static functions lead from
 * a Bullet object's user pointer back to the collider, object and owning body, and decide which
 * pairs may meet. FieldSnapshot copies component fields through the mirror's entries and later
 * compares the copies with the live components.
 */
#include "platform/physics/internal/body_mirror.h"

#include <algorithm>
#include <new>

#include "platform/core/game_object.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/mesh_collider.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace engine::physics_internal {

namespace {
// Removal in O(1): the last entry takes the freed slot. Entries know their slot.
template <class Entries> typename Entries::value_type take_slot(Entries& entries, std::size_t slot) {
    // Removing slot 1 of four moves entry 3 into slot 1 and tells it so. Entries stay at their
    // addresses; only the vector's order changes.
    if (slot + 1 != entries.size()) {
        std::swap(entries[slot], entries.back());
        entries[slot]->slot = slot;
    }
    typename Entries::value_type out = std::move(entries.back());
    entries.pop_back();
    return out;
}

// True for one and the same object or for ancestor and descendant; siblings under one parent are
// not related.
bool related(const GameObject& a, const GameObject& b) {
    return &a == &b || a.is_descendant_of(b) || b.is_descendant_of(a);
}
} // namespace

namespace {
// A spare node of an index holding `key`, or a new one.
template <class Index, class Key>
void insert_reusing(Index& index, std::vector<typename Index::node_type>& spare, Key key,
                    typename Index::mapped_type value) {
    if (spare.empty()) {
        index.emplace(key, value);
        return;
    }
    // The node still holds its old key and value, so both are rewritten. The key must not be in
    // the index, which both callers check first; otherwise insert would refuse the node and it
    // would be lost.
    typename Index::node_type node = std::move(spare.back());
    spare.pop_back();
    node.key() = key;
    node.mapped() = value;
    index.insert(std::move(node));
}

template <class Index, class Key>
void erase_keeping(Index& index, std::vector<typename Index::node_type>& spare, Key key) {
    // extract() unlinks the node without freeing it. An unknown key gives an empty handle, and
    // nothing is kept.
    if (typename Index::node_type node = index.extract(key)) spare.push_back(std::move(node));
}
} // namespace

ColliderEntry* BodyMirror::add(Collider& c) {
    if (collider_index_.count(&c)) return nullptr;
    std::unique_ptr<ColliderEntry> e;
    if (spare_colliders_.empty()) {
        e = std::make_unique<ColliderEntry>();
        e->object = std::make_unique<btCollisionObject>();
    } else {
        // A kept entry, as new: its Bullet object is made again in place.
        e = std::move(spare_colliders_.back());
        spare_colliders_.pop_back();
        // Taken out first: assigning a fresh entry over this one would delete the Bullet object
        // whose storage is to be reused.
        std::unique_ptr<btCollisionObject> object = std::move(e->object);
        *e = ColliderEntry{};
        object->~btCollisionObject();
        new (object.get()) btCollisionObject();
        e->object = std::move(object);
    }
    e->collider = &c;
    e->game_object = &c.game_object();
    e->id = next_collider_id_++;
    e->character = dynamic_cast<CharacterController*>(&c) != nullptr;
    e->slot = colliders_.size();
    // The user pointer is untyped, so it must hold exactly the Proxy address that proxy_of() casts
    // back to.
    e->object->setUserPointer(static_cast<Proxy*>(e.get()));
    ColliderEntry* out = e.get();
    insert_reusing(collider_index_, spare_collider_nodes_, static_cast<const Collider*>(&c), out);
    colliders_.push_back(std::move(e));
    return out;
}

ColliderEntry* BodyMirror::find(const Collider& c) const {
    const auto it = collider_index_.find(&c);
    return it == collider_index_.end() ? nullptr : it->second;
}

// The owner is not told here. set_owner(e, nullptr) has to come first, or the body's owned list
// would keep pointing at a parked entry.
void BodyMirror::erase(ColliderEntry& e) {
    erase_keeping(collider_index_, spare_collider_nodes_, static_cast<const Collider*>(e.collider));
    // What the entry held goes now, as it would with the entry; the entry
    // itself and its Bullet object's storage wait for the next add.
    e.shape.reset();
    e.mesh.reset();
    spare_colliders_.push_back(take_slot(colliders_, e.slot));
}

BodyEntry* BodyMirror::add(Rigidbody& rb) {
    if (body_index_.count(&rb)) return nullptr;
    std::unique_ptr<BodyEntry> b;
    if (spare_bodies_.empty()) {
        b = std::make_unique<BodyEntry>();
    } else {
        // A kept entry, as new, keeping only its lists' room.
        b = std::move(spare_bodies_.back());
        spare_bodies_.pop_back();
        // The lists are moved out before the entry is destroyed and built again at the same
        // address. Every other member returns to its default, and the unique_ptr stays valid.
        std::vector<ColliderEntry*> children = std::move(b->children);
        std::vector<ColliderEntry*> in_compound = std::move(b->in_compound);
        std::vector<ColliderEntry*> owned = std::move(b->owned);
        b->~BodyEntry();
        new (b.get()) BodyEntry();
        children.clear();
        in_compound.clear();
        owned.clear();
        b->children = std::move(children);
        b->in_compound = std::move(in_compound);
        b->owned = std::move(owned);
    }
    b->is_body = true;
    b->rb = &rb;
    b->slot = bodies_.size();
    BodyEntry* out = b.get();
    insert_reusing(body_index_, spare_body_nodes_, static_cast<const Rigidbody*>(&rb), out);
    bodies_.push_back(std::move(b));
    depth_order_stale_ = true;
    return out;
}

BodyEntry* BodyMirror::find(const Rigidbody& rb) const {
    const auto it = body_index_.find(&rb);
    return it == body_index_.end() ? nullptr : it->second;
}

void BodyMirror::erase(BodyEntry& b) {
    erase_keeping(body_index_, spare_body_nodes_, static_cast<const Rigidbody*>(b.rb));
    // Its Bullet body and compound go now, as they would with the entry.
    b.body.reset();
    // Goes after the body, which may still point to this compound as its shape.
    b.compound.reset();
    spare_bodies_.push_back(take_slot(bodies_, b.slot));
    depth_order_stale_ = true;
}

JointEntry* BodyMirror::add(HingeJoint& j) {
    if (find(j)) return nullptr;
    auto e = std::make_unique<JointEntry>();
    e->joint = &j;
    joints_.push_back(std::move(e));
    return joints_.back().get();
}

// Joints have no index, so this is a linear scan; add() uses it too, to refuse a duplicate.
JointEntry* BodyMirror::find(const HingeJoint& j) const {
    for (const auto& e : joints_)
        if (e->joint == &j) return e.get();
    return nullptr;
}

void BodyMirror::erase(JointEntry& j) {
    // Destroys the entry with its constraint, so `j` and pointers to either are dead afterwards.
    std::erase_if(joints_, [&](const auto& e) { return e.get() == &j; });
}

// Keeps only the owned lists in step; `member`, `children` and `in_compound` are left as they are.
void BodyMirror::set_owner(ColliderEntry& e, BodyEntry* owner) {
    if (e.owner == owner) return;
    if (e.owner) std::erase(e.owner->owned, &e);
    if (owner) owner->owned.push_back(&e);
    e.owner = owner;
}

const std::vector<BodyEntry*>& BodyMirror::by_depth() {
    // The size test alone would miss one body erased and another added between calls: the count is
    // equal, but the list holds an outdated pointer.
    if (depth_order_stale_ || by_depth_.size() != bodies_.size()) {
        by_depth_.clear();
        for (auto& b : bodies_) by_depth_.push_back(b.get());
        depth_order_stale_ = false;
    }
    bool sorted = true;
    for (std::size_t i = 0; i < by_depth_.size(); ++i) {
        int d = 0;
        // Counted anew on each call, because an object can get a new parent without any body
        // coming or going.
        for (const GameObject* o = by_depth_[i]->rb->game_object().parent(); o; o = o->parent()) ++d;
        by_depth_[i]->depth = d;
        if (i > 0 && by_depth_[i - 1]->depth > d) sorted = false;
    }
    if (!sorted) {
        // Stable, by counting: depths are small, and the kept lists mean no
        // buffer is taken from the heap as a stable sort's would be.
        int deepest = 0;
        for (const BodyEntry* b : by_depth_) deepest = std::max(deepest, b->depth);
        // Counts go one place up so that the running sum gives each depth's first index. Depths 2,
        // 0, 1, 0 give starts 0, 2, 3, 4: depth 0 begins at 0, depth 1 at 2, depth 2 at 3.
        depth_starts_.assign(static_cast<std::size_t>(deepest) + 2, 0);
        for (const BodyEntry* b : by_depth_) ++depth_starts_[static_cast<std::size_t>(b->depth) + 1];
        for (std::size_t d = 1; d < depth_starts_.size(); ++d) depth_starts_[d] += depth_starts_[d - 1];
        depth_scratch_.resize(by_depth_.size());
        // Each placement advances its depth's start, and walking the old order keeps equal depths
        // in that order.
        for (BodyEntry* b : by_depth_) depth_scratch_[depth_starts_[static_cast<std::size_t>(b->depth)]++] = b;
        // The old list becomes the next call's scratch room.
        by_depth_.swap(depth_scratch_);
    }
    return by_depth_;
}

ColliderEntry* BodyMirror::resolve(const btCollisionObject* o, int child_index) {
    Proxy* p = proxy_of(o);
    if (!p) return nullptr;
    if (!p->is_body) return static_cast<ColliderEntry*>(p);
    auto* b = static_cast<BodyEntry*>(p);
    // An index outside the list, such as -1, is still clear when the body has one member; with
    // none or several the answer is null.
    if (child_index < 0 || child_index >= static_cast<int>(b->in_compound.size())) {
        return b->in_compound.size() == 1 ? b->in_compound[0] : nullptr;
    }
    return b->in_compound[static_cast<std::size_t>(child_index)];
}

const GameObject* BodyMirror::object_of(const Proxy* p) {
    if (!p) return nullptr;
    if (p->is_body) return &static_cast<const BodyEntry*>(p)->rb->game_object();
    return &static_cast<const ColliderEntry*>(p)->collider->game_object();
}

// A body counts as its own owner, so a collider riding on it compares equal to it in
// pair_allowed().
const BodyEntry* BodyMirror::owner_of(const Proxy* p) {
    if (!p) return nullptr;
    if (p->is_body) return static_cast<const BodyEntry*>(p);
    return static_cast<const ColliderEntry*>(p)->owner;
}

bool BodyMirror::pair_allowed(const Proxy* p0, const Proxy* p1) {
    if (!p0 || !p1) return false;
    const BodyEntry* o0 = owner_of(p0);
    const BodyEntry* o1 = owner_of(p1);
    if (o0 && o0 == o1) return false; // parts of one body
    // Two bodies on sibling objects may still meet.
    if (o0 && o1) return !related(o0->rb->game_object(), o1->rb->game_object()); // bones
    if (!o0 && !o1) return !related(*object_of(p0), *object_of(p1)); // one bodiless object tree
    // Just one side has a body: allowed, wherever the two objects sit in the tree.
    return true;
}

// ---- the snapshot of an idle world -------------------------------------------------------
ShapeFields shape_fields(const Collider& c, ColliderShapeKind kind, bool character) {
    // Fields that the kind does not use stay at their defaults, so they never make two snapshots
    // differ.
    ShapeFields f;
    f.center = c.center;
    f.trigger = c.isTrigger;
    // Tested before the kind, so that a character is cast to its own class whatever shape kind it
    // was given.
    if (character) {
        const auto& cc = static_cast<const CharacterController&>(c);
        f.radius = cc.radius;
        f.height = cc.height;
        return f;
    }
    // The casts are unchecked, so `kind` must fit the collider's real class. take() passes the
    // kind seen at the last sync, so a collider has to be synced before it is taken.
    switch (kind) {
    case ColliderShapeKind::box: f.size = static_cast<const BoxCollider&>(c).size; break;
    case ColliderShapeKind::sphere: f.radius = static_cast<const SphereCollider&>(c).radius; break;
    case ColliderShapeKind::capsule: {
        const auto& cap = static_cast<const CapsuleCollider&>(c);
        f.radius = cap.radius;
        f.height = cap.height;
        f.direction = cap.direction;
        break;
    }
    case ColliderShapeKind::mesh: {
        const auto& m = static_cast<const MeshCollider&>(c);
        // Only the address is kept, for comparison: another asset shows as a change, an edit
        // inside the same one does not.
        f.mesh = m.mesh->asset.get();
        f.convex = m.convex;
        break;
    }
    }
    return f;
}

BodyFields body_fields(const Rigidbody& rb) {
    // Filled by position, so the order must follow BodyFields; two swapped floats would still
    // compile.
    return {rb.velocity, rb.angularVelocity, rb.mass, rb.drag, rb.angularDrag, rb.useGravity, rb.isKinematic};
}

// Stores raw component pointers that unchanged() reads through, so a snapshot must be taken again
// before use once a component has been destroyed.
void FieldSnapshot::take(const BodyMirror& mirror) {
    colliders_.clear();
    bodies_.clear();
    for (const auto& e : mirror.colliders()) {
        const ColliderShapeKind kind = e->seen_shape.kind;
        colliders_.push_back({e->collider, kind, e->character, shape_fields(*e->collider, kind, e->character)});
    }
    for (const auto& b : mirror.bodies()) bodies_.push_back({b->rb, body_fields(*b->rb)});
}

bool FieldSnapshot::unchanged() const {
    // Memory bound: the components are far apart, so ask for them a little ahead.
    constexpr std::size_t ahead = 16;
    const std::size_t nb = bodies_.size();
    for (std::size_t i = 0; i < nb; ++i) {
        // The test keeps the look-ahead inside the vector: with 20 bodies only the first 4 turns
        // prefetch.
        if (i + ahead < nb) __builtin_prefetch(bodies_[i + ahead].rb);
        const IdleBody& b = bodies_[i];
        // A waiting force or wake-up alters none of the compared fields, so it is tested apart. A
        // NaN in a float setting never equals itself and so reads as a change each time.
        if (!b.rb->pending_.empty() || b.rb->wake_ || !(body_fields(*b.rb) == b.fields)) return false;
    }
    const std::size_t nc = colliders_.size();
    for (std::size_t i = 0; i < nc; ++i) {
        if (i + ahead < nc) __builtin_prefetch(colliders_[i + ahead].collider);
        const IdleCollider& c = colliders_[i];
        if (!(shape_fields(*c.collider, c.kind, c.character) == c.fields)) return false;
    }
    return true;
}

} // namespace engine::physics_internal
