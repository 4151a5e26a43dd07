#pragma once
// to_parent_connect: a glass pane of a door; hits on it weaken the door's glass.
#include "platform/core/component.h"
#include "platform/core/game_object.h"

class to_parent_connect : public engine::Component {
public:
    // The door carrying destroy_object.
    engine::Ref<engine::GameObject> aim_object;

    void hitted_glass(int dmg);
};
