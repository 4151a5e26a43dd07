#pragma once
// Small components for test scenes that scenarios drive: each turns a field
// into the call a game component would make, so a scene alone can show an
// engine feature at work.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

namespace engine {

class GameObject;

// Moves the character controller on its object at `velocity` (units per
// second, horizontal) every physics step, as a player controller would.
class TestCharacterMover : public Component {
public:
    vec3 velocity{0.f};

    void on_physics_step() override;
    // For scenarios: a new velocity (units per second).
    void SetVelocity(vec3 v) { velocity = v; }
};

// Sends the navigation agent on its object to `target`'s position at start-up.
class TestAgentDestination : public Component {
public:
    Ref<GameObject> target;

    void on_start() override;
};

} // namespace engine
