#pragma once
// muzzle_flash: one flash of a firearm. It sticks to the muzzle point it was
// given, shows a new random roll every frame, grows, then shrinks, and
// removes itself once its shrink budget is spent. The budgets count in step
// units per frame, not seconds, so a flash lasts a fixed number of frames.
#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"

class muzzle_flash : public engine::Component {
public:
    // Fields, in scene order.
    engine::Ref<engine::GameObject> origin; // muzzle point to follow; set by the firearm
    float increase_time = 0.f;              // growth budget, reduced by step_size_increase per frame
    float decrease_time = 0.f;              // shrink budget, reduced by step_size_decrease per frame
    float step_size_increase = 0.f;         // scale added per axis per growth frame
    float step_size_decrease = 0.f;         // scale removed per axis per shrink frame
    bool max_size_reached = false;
    engine::vec3 scale_increase{0.f};       // local scale of the next growth frame
    engine::vec3 scale_decrease{0.f};       // local scale of the next shrink frame

    void on_start() override;
    void on_frame() override;
};
