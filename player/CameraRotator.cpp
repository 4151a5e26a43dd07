/*
 * Each frame turns the object by speed times frame time: 90 at 0.02 s adds 1.8 degrees.
 */
#include "player/CameraRotator.h"

#include "platform/engine/engine.h"

void CameraRotator::on_frame() {
    const float dt = time().frame_time();
    game_object().rotate({0.f, speedRotatorX * dt, speedRotatorZ * dt});
}

ENGINE_COMPONENT(CameraRotator, "CameraRotator") {
    t.field("speedRotatorX", &CameraRotator::speedRotatorX);
    t.field("speedRotatorZ", &CameraRotator::speedRotatorZ);
}
