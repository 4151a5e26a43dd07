#pragma once
// FpsAmmoPickup: an ammunition box (a trigger collider). When an object
// tagged "Player" enters it, the drawn weapon gets `ammo` more rounds, then
// "grenade" + 1 is written, and the box goes.
#include "platform/core/component.h"

namespace fps {

class FpsAmmoPickup : public engine::Component {
public:
    // Fields, in scene order.
    int ammo = 30;

    void on_trigger_enter(engine::Collider& other) override;

private:
    bool taken_ = false;
};

} // namespace fps
