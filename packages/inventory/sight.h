#pragma once
// Sight: what the inventory package's NPC enemies read to know whether they
// have spotted the player. A component on the NPC (or one of its children)
// that derives from it gives the NPC its eyes; an NPC without one never
// sees the player and only fights back when shot.
#include "platform/core/math.h"

namespace inventory {

class Sight {
public:
    virtual ~Sight() = default;
    virtual bool player_visible() const = 0;
    // Where the player was at the last check that saw it.
    virtual engine::vec3 last_player_position() const = 0;
};

} // namespace inventory
