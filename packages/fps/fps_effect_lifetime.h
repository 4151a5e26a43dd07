#pragma once
// FpsEffectLifetime: removes its object `seconds` of game time after it
// first becomes active (explosion flashes, smoke, marks left by the dead).
#include "platform/core/component.h"

namespace fps {

class FpsEffectLifetime : public engine::Component {
public:
    float seconds = 1.f;

    void on_start() override;
};

} // namespace fps
