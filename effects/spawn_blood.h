#pragma once
// spawn_blood: throws its blood pieces (children with rigid bodies, inactive
// until thrown) out of its object in a random cone around its forward axis.
// Nothing calls it from code; scene bindings (an animation event of the
// creature that bleeds) do.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"

class spawn_blood : public engine::Component {
public:
    // Fields, in scene order.
    std::vector<engine::Ref<engine::GameObject>> blood_boxes;
    float angle = 0.f; // largest deviation added to each direction component
    float power = 0.f; // largest impulse, newton-seconds

    void blood_spawining();
};
