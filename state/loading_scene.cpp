/*
 * Shows the device's busy indicator and requests the gameplay scene as soon as it starts.
 */
#include "state/loading_scene.h"

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "state/scene_names.h"

void LoadingScene::on_start() {
    device().start_activity_indicator();
    // Undoes any pause or slow motion before the load.
    time().set_time_scale(1.f);
    scenes().load_scene(std::string(scene::GamePlay1));
}

void LoadingScene::startDialog() { device().start_activity_indicator(); }

ENGINE_COMPONENT(LoadingScene, "LoadingScene") { t.operation("startDialog", &LoadingScene::startDialog); }
