/*
 * Loads the named scene after restoring normal speed, so a paused or slowed time scale is not
 * carried over.
 */
#include "menu/load_scene_button.h"

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

void LoadSceneButton::Load() {
    time().set_time_scale(1.f);
    scenes().load_scene(sceneName);
}

ENGINE_COMPONENT(LoadSceneButton, "LoadSceneButton") {
    t.field("sceneName", &LoadSceneButton::sceneName);
    t.operation("Load", &LoadSceneButton::Load);
}
