#include "state/splash_scene.h"

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "state/scene_names.h"

void SplashScene::on_start() {
    // The scale may still be 0 from a paused scene; the wait needs it at 1.
    time().set_time_scale(1.f);
    device().start_activity_indicator();
    start_sequence(lateStart());
}

void SplashScene::startDialog() { device().start_activity_indicator(); }

engine::Sequence SplashScene::lateStart() {
    co_await engine::wait_seconds(2.f);
    scenes().load_scene(std::string(scene::MainMenu));
}

ENGINE_COMPONENT(SplashScene, "SplashScene") { t.operation("startDialog", &SplashScene::startDialog); }
