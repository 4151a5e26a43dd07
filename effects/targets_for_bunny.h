#pragma once
// targets_for_bunny: the list of scene objects monsters may hunt. Lives on
// the scene object tagged "targets"; the player registers itself at start-up
// and every monster reads the list on its target refresh. It only grows.
#include <vector>

#include "platform/core/component.h"
#include "platform/core/game_object.h"

class targets_for_bunny : public engine::Component {
public:
    // Registered targets in registration order (duplicates kept).
    std::vector<engine::Ref<engine::GameObject>> bunny_targets;

    // Appends `me`; no check for duplicates.
    void Add_Target(engine::GameObject& me);
};
