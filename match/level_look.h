#pragma once
// The look of a level (its mode's sky, sun and fog, or the arena's), put on
// the scene's sky and sun when the level starts. A scene without a sky or a
// sun keeps what it has of the two.
#include "match/level_table.h"

namespace engine {
class Engine;
}

void apply_level_look(engine::Engine& e, const LevelLook& look);
