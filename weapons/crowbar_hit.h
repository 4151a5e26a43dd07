#pragma once
// crowbar_hit: contact damage of a melee hit collider. Each new contact is
// resolved by the surface tag of what was struck, with the impact effect
// placed at the first contact point and facing back toward the striker.
// Head parts take four times the damage (before the part's own doubling).
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class crowbar_hit : public engine::Component {
public:
    // Damage of one contact.
    int dmg = 0;
    // The object tagged "rycle" carrying the impact-effect pool; found at start-up.
    engine::Ref<engine::GameObject> recyle_particles_performance;

    void on_start() override;
    void on_collision_begin(const engine::Collision& collision) override;
};
