#pragma once
// bunny_receive_dmg: the damage receiver on each body part (bone) of a
// monster, next to the part's collider (tagged "body") and rigid body. Every
// damage source finds it on the collider it hit. The head takes double and
// can be blown off; after the monster's death the parts stop passing damage
// on (the head still loses strength, so it can be shot off a fallen body).
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class bunny_receive_dmg : public engine::Component {
public:
    bool is_head = false;
    // Remaining strength of the head; it comes off when this falls below 0.
    int head_break_force = 0;
    engine::Ref<engine::GameObject> If_head_then_parts;
    engine::Ref<engine::GameObject> killer_buny_without_head;
    engine::Ref<engine::GameObject> main_bunny_skin;
    // The monster's root, carrying killer_bunny.
    engine::Ref<engine::GameObject> bunny_main;
    // Set by the monster when it dies.
    bool dead = false;

    void take_dmg(int dmg);
    void head_break();
    // Sets the monster on fire; nothing when it is gone.
    void Burn_me();
};
