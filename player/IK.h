#pragma once
// IK: pins the left hand of an animated character to a grip object during
// the animator's IK pass. Switched off, the hand (and the look-at) follow
// the animation alone. Needs `ikPass` on the animator of the same object.
#include "platform/animation/animator.h"
#include "platform/core/component.h"
#include "platform/core/handle.h"

class IK : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::Animator> animator; // found on the same object at start-up
    bool ikActive = false;
    engine::Ref<engine::GameObject> leftHandObj; // grip the left hand follows

    void on_start() override;
    void on_ik_pass(int layer) override;
};
