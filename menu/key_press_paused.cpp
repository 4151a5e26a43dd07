/*
 * Polls four configurable keys each frame and maps them to game-time scales. The else-if chain
 * sets at most one scale per frame, and a frame without a press leaves the current scale alone.
 */
#include "menu/key_press_paused.h"

#include "platform/engine/engine.h"

void KeyPressPaused::on_frame() {
    const engine::Input& in = input();
    if (in.key_down(motionSlow0)) time().set_time_scale(0.f);
    else if (in.key_down(motionSlow1)) time().set_time_scale(0.05f);
    else if (in.key_down(motionMedium)) time().set_time_scale(0.3f);
    else if (in.key_down(motionFast)) time().set_time_scale(1.f);
}

ENGINE_COMPONENT(KeyPressPaused, "KeyPressPaused") {
    t.field("motionSlow0", &KeyPressPaused::motionSlow0);
    t.field("motionSlow1", &KeyPressPaused::motionSlow1);
    t.field("motionMedium", &KeyPressPaused::motionMedium);
    t.field("motionFast", &KeyPressPaused::motionFast);
}
