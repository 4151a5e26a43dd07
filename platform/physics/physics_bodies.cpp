#include "platform/physics/internal/physics_world_impl.h"

#include <algorithm>
#include <cmath>

#include "platform/engine/engine.h"
#include "platform/physics/hinge_joint.h"
#include "platform/physics/rigidbody.h"

namespace engine {

using namespace physics_internal;

// The body frame: the object's pose moved to the centre of mass.
btTransform PhysicsWorld::Impl::body_frame(const BodyEntry& b) {
    const GameObject& o = b.rb->game_object();
    const quat r = o.rotation();
    return pose(o.position() + r * b.com, r);
}

void PhysicsWorld::Impl::rebuild_body(BodyEntry& b) {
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

    b.in_compound.clear();
    for (ColliderEntry* c : b.children) {
        c->child_index = -1;
        if (!c->shape) continue;
        c->child_local = frame.inverseTimes(c->frame);
        c->child_index = static_cast<int>(b.in_compound.size());
        b.in_compound.push_back(c);
    }
    btCollisionShape* shape = &b.empty;
    // The common case, one collider at the centre of mass: its own shape
    // is the body's (a one-child compound costs a lot in every contact), and
    // no compound is made for it at all.
    b.direct = b.in_compound.size() == 1 && same_place(b.in_compound[0]->child_local, btTransform::getIdentity());
    std::unique_ptr<btCompoundShape> compound;
    if (b.direct) {
        b.in_compound[0]->child_local = btTransform::getIdentity();
        shape = b.in_compound[0]->shape.get();
    } else if (!b.in_compound.empty()) {
        compound = std::make_unique<btCompoundShape>(true, static_cast<int>(b.in_compound.size()));
        for (ColliderEntry* c : b.in_compound) compound->addChildShape(c->child_local, c->shape.get());
        shape = compound.get();
    }

    const float mass = kinematic ? 0.f : std::max(rb.mass.get(), min_mass);
    btVector3 inertia(0, 0, 0);
    if (!kinematic) {
        if (b.in_compound.size() == 1)
            b.in_compound[0]->shape->calculateLocalInertia(mass, inertia);
        else if (compound)
            compound->calculateLocalInertia(mass, inertia);
        else
            inertia = btVector3(1, 1, 1) * (0.1f * mass);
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
    write_velocities(b);
    // Joints keep their frames unless the centre of mass moved under them;
    // then they are remade from the pose now.
    if (glm::distance(old_com, b.com) > 1e-5f)
        for (auto& j : mirror.joints())
            if (j->a == &b || j->b == &b) drop_constraint(*j);
}

bool PhysicsWorld::Impl::settings_changed(const BodyEntry& b, const Rigidbody& rb, vec3 gravity) {
    return rb.drag != b.drag || rb.angularDrag != b.angular_drag || rb.useGravity != b.use_gravity ||
           gravity != b.gravity;
}

void PhysicsWorld::Impl::apply_settings(BodyEntry& b) {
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
void PhysicsWorld::Impl::take_out(BodyEntry& b) {
    b.dirty = true;
    if (!b.body) return;
    for (auto& j : mirror.joints())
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

void PhysicsWorld::Impl::sync_children(BodyEntry& b) {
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

void PhysicsWorld::Impl::sync_pose(BodyEntry& b) {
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

void PhysicsWorld::Impl::apply_forces(BodyEntry& b, float dt) {
    Rigidbody& rb = *b.rb;
    if (rb.pending_.empty()) return;
    btRigidBody& body = *b.body;
    const float mass = std::max(rb.mass.get(), min_mass);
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
        if (f.at_position)
            body.applyImpulse(j, bt(f.position) - body.getCenterOfMassPosition());
        else
            body.applyCentralImpulse(j);
    }
    rb.pending_.clear();
    body.activate(true);
}

void PhysicsWorld::Impl::drop_constraint(JointEntry& j) {
    if (!j.constraint) return;
    world.removeConstraint(j.constraint.get());
    j.constraint.reset();
    for (BodyEntry* b : {j.a, j.b})
        if (b && b->body) b->body->activate(true);
    j.a = j.b = nullptr;
}

void PhysicsWorld::Impl::sync_joint(JointEntry& j) {
    HingeJoint& h = *j.joint;
    BodyEntry* a = nullptr;
    if (Rigidbody* rb = h.game_object().get_component<Rigidbody>()) a = mirror.find(*rb);
    BodyEntry* b = nullptr;
    const bool wants_other = h.connectedBody.token() != nullptr;
    if (Rigidbody* other = h.connectedBody.get()) b = mirror.find(*other);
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

} // namespace engine
