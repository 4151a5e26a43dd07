#include "player/LookAtCamera.h"

#include "platform/engine/engine.h"
#include "platform/render/camera.h"

void LookAtCamera::on_start() {
    game_object().set_local_scale({-1.f, 1.f, 1.f});
    face_camera();
}

void LookAtCamera::on_frame() { face_camera(); }

void LookAtCamera::face_camera() {
    // No camera in the scene (a headless test of some other part): nothing to face.
    if (engine::Camera* cam = engine::Camera::main(engine()))
        game_object().look_at(cam->game_object().position());
}

ENGINE_COMPONENT(LookAtCamera, "LookAtCamera") {}
