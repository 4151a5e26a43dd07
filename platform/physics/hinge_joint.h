#pragma once
// HingeJoint: pins the rigid body on its own object to `connectedBody` (or to
// the world when that is null) at `anchor`, free to turn about `axis` only.
// The pose at the moment the joint is made counts as angle 0. Removing or
// disabling the joint, or losing either body, frees the body.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {

class PhysicsWorld;
class Rigidbody;

class HingeJoint : public Component {
public:
    ~HingeJoint() override;

    Ref<Rigidbody> connectedBody;  // null: the world
    vec3 anchor{0.f};              // local to this object
    vec3 axis{1.f, 0.f, 0.f};      // local to this object
    bool useLimits = false;
    float minAngle = 0.f;          // degrees, with useLimits
    float maxAngle = 0.f;          // degrees, with useLimits
    bool enableCollision = false;  // let the two jointed bodies collide

    void on_enabled() override;
    void on_disabled() override;

private:
    friend class PhysicsWorld;
    PhysicsWorld* world_ = nullptr;
};

} // namespace engine
