/*
 * Turns Bullet's contact manifolds into enter events, then tells the game objects about them.
 * After each step that really runs, gather_contacts walks the manifolds and keeps an event for
 * each pair that begins to touch, with the velocities and contact points of that moment. No hook
 * runs while the manifolds are being read; deliver later takes the kept events and calls the hooks
 * of both sides. Events hold their colliders through Ref handles, which are looked up again
 * between calls because a hook may destroy either one.
 */
#include "platform/physics/internal/physics_world_impl.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/collision.h"
#include "platform/physics/rigidbody.h"

namespace engine {

using namespace physics_internal;

// A body gives its impact_velocity, not its velocity now: simulate stores that before the step for
// dynamic bodies, since by the time contacts are gathered the solver has already changed the speed
// they hit with. Kinematic ones are read after the step, which works their velocity out from the
// move.
vec3 PhysicsWorld::Impl::velocity_of(const ColliderEntry& e) {
    if (e.character) return static_cast<const CharacterController*>(e.collider)->velocity;
    if (e.owner) return e.owner->impact_velocity;
    return vec3(0.f);
}

void PhysicsWorld::Impl::gather_contacts() {
    const int n = dispatcher.getNumManifolds();
    contacts.begin_step(static_cast<std::size_t>(n));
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
            ColliderEntry* a = BodyMirror::resolve(m->getBody0(), pt.m_index0);
            ColliderEntry* b = BodyMirror::resolve(m->getBody1(), pt.m_index1);
            if (!a || !b || a == b || (a == settled_a && b == settled_b)) continue;
            const bool trigger = a->trigger || b->trigger;
            // Without a trigger, at least one side must belong to a body, so a character standing
            // on static ground makes no event.
            if (!trigger && !a->owner && !b->owner) continue;
            const PairKey key = pair_key(a->id, b->id);
            // The manifold keeps points up to a couple of centimetres apart: a
            // pair begins on a point that touches, and stays touching while the
            // manifold keeps any (a resting body's points come and go).
            if (contacts.still_touching(key)) {
                settled_a = a;
                settled_b = b;
                continue;
            }
            if (pt.getDistance() > touch_distance) continue;
            bool began = false;
            PendingEvent& ev = contacts.touch(key, began);
            if (began) {
                ev.trigger = trigger;
                ev.a = Ref<Collider>(a->collider);
                ev.b = Ref<Collider>(b->collider);
                ev.velocity_a = velocity_of(*a);
                ev.velocity_b = velocity_of(*b);
                record(trigger, *a, *b);
            }
            Contact c{gl(pt.getPositionWorldOnA()), gl(pt.getPositionWorldOnB()), gl(pt.m_normalWorldOnB)};
            // The event's sides were fixed by the point that began it; a point met with the
            // colliders the other way round is turned to match. A normal of (0, 1, 0) then becomes
            // (0, -1, 0).
            if (ev.a.get() != a->collider) c = {c.on_b, c.on_a, -c.normal_on_b};
            contacts.add_contact(ev, c);
        }
    }
    contacts.end_step();
}

void PhysicsWorld::Impl::record(bool trigger, const ColliderEntry& a, const ColliderEntry& b) {
    if (trigger) {
        const ColliderEntry& t = a.trigger ? a : b;
        const ColliderEntry& o = &t == &a ? b : a;
        recorded.add_format("trigger {} {}", t.collider->game_object().name(), o.collider->game_object().name());
        return;
    }
    const std::string& x = a.collider->game_object().name();
    const std::string& y = b.collider->game_object().name();
    // Names are put in order so the line does not depend on which side Bullet put first: Floor and
    // Box give "collision Box Floor" either way.
    recorded.add_format("collision {} {}", x <= y ? x : y, x <= y ? y : x);
}

// The objects told about a collider's contacts: its own, and its body's.
void PhysicsWorld::Impl::targets_of(const Collider& c, GameObject* out[2]) {
    out[0] = &c.game_object();
    // Stays null when the body sits on the collider's own object, which would otherwise be told
    // twice.
    out[1] = nullptr;
    if (Rigidbody* rb = c.attached_rigidbody())
        if (&rb->game_object() != out[0]) out[1] = &rb->game_object();
}

template <class Call>
void PhysicsWorld::Impl::call_hooks(const PendingEvent& ev, const Collider& side, Hook hook, Call&& call) {
    GameObject* objects[2];
    targets_of(side, objects);
    for (GameObject* o : objects) {
        if (!o || !o->alive()) continue;
        for (const Ref<Component>& r : HookSnapshot(*o, hook)) {
            Component* c = r.get();
            if (!c) continue;
            // The callbacks dereference both handles, so once a hook has destroyed either collider
            // the remaining hooks are dropped.
            if (!ev.a.get() || !ev.b.get()) return;
            engine.guarded(*c, [&] { call(*c); });
        }
    }
}

void PhysicsWorld::Impl::deliver() {
    if (contacts.pending() == 0) return;
    for (PendingEvent& ev : contacts.take()) {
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
            Collision& col = contacts.collision();
            col.contacts.clear();
            col.collider = other;
            col.game_object = &other->game_object();
            col.rigidbody = other->attached_rigidbody();
            // The other side's velocity as seen from this one: a ball falling at (0, -5, 0) onto a
            // still floor gets (0, 5, 0), and the floor gets (0, -5, 0).
            col.relative_velocity = side == 0 ? ev.velocity_b - ev.velocity_a : ev.velocity_a - ev.velocity_b;
            // Each side is given the point on the other's surface and the normal pointing from the
            // other towards itself; Bullet's normal points from B to A, so only side b needs it
            // negated.
            contacts.for_each_contact(ev, [&](const Contact& k) {
                if (side == 0)
                    col.contacts.push_back({k.on_b, safe_normal(k.normal_on_b)});
                else
                    col.contacts.push_back({k.on_a, safe_normal(-k.normal_on_b)});
            });
            call_hooks(ev, *self_c, Hook::collision_begin, [&](Component& c) { c.on_collision_begin(col); });
        }
    }
    // Lets go of the handles; the lists keep their capacity.
    contacts.release();
}

} // namespace engine
