#pragma once
// look_damage: a scene script for trying the level without weapons. It
// deals damage to whatever the camera looks at, through the same entry
// points shots use (monster parts, cans, wooden props, loose metal) plus the
// doors and glass panes, with the impact effect of the surface. Press F in
// play, or call deal_damage from a scenario or a button.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class look_damage : public engine::Component {
public:
    // Origin and direction of the look ray.
    engine::Ref<engine::GameObject> cam;
    // Damage of one F press.
    int dmg = 25;

    void on_frame() override;
    void deal_damage(int amount);
};
