#pragma once
// equipment: marks a pick-up lying in the level (tag "eq", with a collider).
// `ID` names what it is: a weapon ("Assault57", "axe", "old_pistol") or an
// attachment ("red_dot_a", "suppressor_c", ...), spelt exactly as the
// player's pick-up and drop tables spell it.
#include <string>

#include "platform/core/component.h"

class equipment : public engine::Component {
public:
    std::string ID;
};
