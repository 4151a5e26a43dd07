/*
 * Writes the distance once at start, so a later change to `far` doesn't reach the camera.
 */
#include "player/changecamerafar.h"
#include "platform/engine/engine.h"

void changecamerafar::on_start() { playercamera->farClipPlane = far; }

ENGINE_COMPONENT(changecamerafar, "changecamerafar") {
    t.field("playercamera", &changecamerafar::playercamera);
    t.field("far", &changecamerafar::far);
}
