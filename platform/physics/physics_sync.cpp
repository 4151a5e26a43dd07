#include "platform/physics/internal/physics_world_impl.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/mesh.h"

namespace engine {

using namespace physics_internal;

void PhysicsWorld::Impl::sync(float step_seconds, bool stepping) {
    if (idle && still_idle()) {
        // A sleeping world nobody touched: the step would do nothing either (quiet holds).
        synced_frame = engine.time().frame_count();
        synced_step = steps;
        return;
    }
    idle = false;
    // Colliders: which body they belong to, their shapes and poses.
    quiet = !structure_changed && mirror.joints().empty();
    // No collider field of this world written since the last sync: one that did not
    // move is as it was, and its component need not be read at all. (A step
    // that reads every collider would also push what the queries after it
    // use out of the cache.)
    const std::uint64_t fields_clock = field_clock.now();
    const bool fields_same = !structure_changed && fields_clock == synced_fields_clock;
    synced_fields_clock = fields_clock;
    for (auto& up : mirror.colliders()) {
        ColliderEntry& e = *up;
        if (fields_same && e.has_key && e.game_object->transform_stamp() == e.seen_stamp) {
            if (e.in_world && e.group != g_static && e.group != g_trigger_static) quiet = false; // moves by itself
            continue;
        }
        Collider& c = *e.collider;
        // What did not move and was not changed costs a look, no more.
        const std::uint64_t stamp = c.game_object().transform_stamp();
        const bool same_place =
            !structure_changed && e.has_key && stamp == e.seen_stamp && c.isTrigger == e.seen_trigger;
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
            mirror.set_owner(e, nullptr);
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
        mirror.set_owner(e, owner);

        const physics_internal::ShapeKey key = key_of(e.desc, e.concave);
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
            if (stopping()) return;
            leave_standalone(e);
            shapes.retire(std::move(e.shape));
            e.shape = make_shape(e);
            e.key = key;
            e.has_key = true;
        }
        if (e.member || !e.shape) {
            leave_standalone(e);
            continue;
        }
        int group = g_static;
        if (e.character)
            group = g_character;
        else if (e.trigger)
            group = owner ? g_trigger_body : g_trigger_static;
        else if (owner)
            group = g_kinematic; // a concave part riding a kinematic body
        place_standalone(e, group);
    }

    // Bodies: structure, settings, poses, velocities and forces.
    for (auto& up : mirror.bodies()) {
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
        if (!finite(rb.velocity)) rb.velocity.set_quietly(b.written_vel);
        if (!finite(rb.angularVelocity)) rb.angularVelocity.set_quietly(b.written_ang);
        if (b.dirty || !b.body || rb.isKinematic != b.kinematic || rb.mass != b.mass) {
            if (stopping()) return;
            rebuild_body(b);
        } else {
            if (settings_changed(b, rb, self.gravity)) {
                apply_settings(b);
                // A sleeping body would otherwise hang on under the old gravity or drag.
                if (!b.kinematic) b.body->activate(true);
            }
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

    for (auto& j : mirror.joints()) sync_joint(*j);
    shapes.release_retired();
    structure_changed = false;
    synced_frame = engine.time().frame_count();
    synced_step = steps;
    if (quiet) begin_idle();
}

// The first sync of a big level builds every shape and body (a mesh of
// 100,000 triangles takes about a tenth of a second): when the game is
// stopping, it ends before the next one. The rest is built at the next sync,
// and no step runs on the half-built world.
bool PhysicsWorld::Impl::stopping() {
    if (!engine.stop_request().requested()) return false;
    structure_changed = true;
    quiet = true;
    return true;
}

// Taken when a sync found the world quiet: what must stay as it is for the
// next syncs to be skipped.
void PhysicsWorld::Impl::begin_idle() {
    idle_fields.take(mirror);
    idle_clock = engine.transform_clock().now();
    idle_fields_clock = field_clock.now();
    idle_gravity = self.gravity;
    idle = true;
}

bool PhysicsWorld::Impl::still_idle() {
    if (structure_changed || engine.transform_clock().now() != idle_clock || self.gravity != idle_gravity)
        return false;
    const std::uint64_t fields_clock = field_clock.now();
    if (fields_clock == idle_fields_clock) return true;
    // A field was written (maybe with the value it had, maybe through the
    // registry, which cannot tell): compare this world's fields.
    if (!idle_fields.unchanged()) return false;
    idle_fields_clock = fields_clock;
    return true;
}

bool PhysicsWorld::idle() const { return impl_->idle; }

void PhysicsWorld::Impl::place_standalone(ColliderEntry& e, int group) {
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
        // Bodies asleep where it was lose their support; those asleep where it
        // goes must meet it (two sleeping objects are never tested, so a
        // trigger moved over a sleeping body would report nothing).
        const bool still = group == g_static || group == g_trigger_static;
        if (group == g_static) wake_around(o);
        o.setWorldTransform(e.frame);
        o.setInterpolationWorldTransform(e.frame);
        world.updateSingleAabb(&o);
        if (still) wake_around(o);
    }
    e.placed_position = e.desc.position;
    e.placed_rotation = e.desc.rotation;
}

void PhysicsWorld::Impl::simulate(float dt) {
    sync(dt, true);
    if (quiet) {
        // Everything asleep and untouched: the step would move nothing and
        // begin no contact.
        ++steps;
        synced_step = steps;
        return;
    }
    for (auto& b : mirror.bodies())
        if (b->body && !b->kinematic) b->impact_velocity = gl(b->body->getLinearVelocity());
    world.stepSimulation(dt, 0, dt);
    ++steps;
    for (auto& b : mirror.bodies())
        if (b->body && b->kinematic) b->impact_velocity = gl(b->body->getLinearVelocity());
    write_back();
    gather_contacts();
    synced_step = steps; // the world matches the objects again
}

void PhysicsWorld::Impl::write_back() {
    // Parents first, so a child's world pose is set against its parent's new one.
    bool any_written = false;
    for (BodyEntry* b : mirror.by_depth()) {
        b->written_this_step = false;
        if (!b->body || !b->in_world || b->kinematic) continue;
        if (!b->body->isActive()) {
            // Falling asleep stops the body: its fields say so, once.
            if (gl(b->body->getLinearVelocity()) != b->written_vel || gl(b->body->getAngularVelocity()) != b->written_ang)
                write_velocities(*b);
            continue;
        }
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
        write_velocities(*b);
        // The broad phase would otherwise hold the pre-step box until the next step.
        world.updateSingleAabb(&body);
    }
    if (any_written) place_riders();
}

void PhysicsWorld::Impl::write_velocities(BodyEntry& b) {
    b.written_vel = gl(b.body->getLinearVelocity());
    b.rb->velocity.set_quietly(b.written_vel);
    b.written_ang = gl(b.body->getAngularVelocity());
    b.rb->angularVelocity.set_quietly(b.written_ang);
}

// Triggers carried by a body that just moved are objects of their own:
// they go to the body's new pose now, so the queries after the step
// (which count as synced) meet them there.
void PhysicsWorld::Impl::place_riders() {
    for (auto& up : mirror.colliders()) {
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

// The collider's shape for its description now; a mesh that makes none says why.
std::unique_ptr<btCollisionShape> PhysicsWorld::Impl::make_shape(ColliderEntry& e) {
    ShapeProblem problem = ShapeProblem::none;
    auto shape = shapes.make(e.desc, e.concave, e.mesh, problem);
    if (problem != ShapeProblem::none)
        engine.log().warning(fmt::format("MeshCollider on '{}': mesh '{}' has no usable {}",
                                         e.collider->game_object().path(), e.desc.mesh->name,
                                         problem == ShapeProblem::no_hull ? "hull" : "triangles"));
    return shape;
}

btTransform PhysicsWorld::Impl::shape_frame(const ColliderEntry& e) {
    return pose(e.desc.position, e.character ? quat_identity : e.desc.rotation);
}

// Shapes beyond the size limit are clamped, said once per collider.
void PhysicsWorld::Impl::keep_in_limits(ColliderEntry& e) {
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

} // namespace engine
