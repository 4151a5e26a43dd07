#pragma once
// flame_script: a fireball (on the "Sphere" child of the fireball root, next
// to its rigid body). What it strikes first decides: monsters burn and take
// 100, wooden props burn, cans explode, glass props break; it sticks to
// anything but another fireball.
#include "platform/core/component.h"

class flame_script : public engine::Component {
public:
    // Damage dealt to a wooden prop.
    int dmg = 0;

    void on_collision_begin(const engine::Collision& collision) override;
};
