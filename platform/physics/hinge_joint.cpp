/*
 * Enters a hinge joint into the physics world when it is enabled, takes it out when it is disabled
 * or destroyed, and binds its fields to their names.
 */
#include "platform/physics/hinge_joint.h"

#include "platform/engine/engine.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace engine {

HingeJoint::~HingeJoint() {
    // Covers a joint destroyed while still registered; a null world_ means there is nothing to
    // leave.
    if (world_) world_->remove(*this);
}

void HingeJoint::on_enabled() {
    if (PhysicsWorld* w = engine().system<PhysicsWorld>()) w->add(*this);
}

void HingeJoint::on_disabled() {
    if (world_) world_->remove(*this);
}

ENGINE_COMPONENT(HingeJoint, "HingeJoint") {
    t.field("connectedBody", &HingeJoint::connectedBody);
    t.field("anchor", &HingeJoint::anchor);
    t.field("axis", &HingeJoint::axis);
    t.field("useLimits", &HingeJoint::useLimits);
    t.field("minAngle", &HingeJoint::minAngle);
    t.field("maxAngle", &HingeJoint::maxAngle);
    t.field("enableCollision", &HingeJoint::enableCollision);
}

} // namespace engine
