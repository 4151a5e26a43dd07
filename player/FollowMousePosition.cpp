/*
 * Copies the pointer position onto the object every frame, overwriting whatever moved it before.
 */
#include "player/FollowMousePosition.h"

#include "platform/engine/engine.h"

void FollowMousePosition::on_frame() {
    const engine::vec2 p = input().pointer_position();
    game_object().set_position({p.x, p.y, 0.f});
}

ENGINE_COMPONENT(FollowMousePosition, "FollowMousePosition") {}
