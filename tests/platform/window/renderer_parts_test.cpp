// The renderer's parts at work in a real window: GPU copies given back after
// a scene change, and a shadow map drawn only when something in it moved.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/game_object.h"
#include "platform/render/render_stats.h"
#include "platform/render/render_system.h"
#include "platform/render/scene_resource_cache.h"
#include "tests/platform/window/window_fixture.h"

namespace engine {
namespace {

using RendererParts = testing::OffscreenWindow;

// The red cube scene with a sphere and a textured plane beside it.
const char* busier_scene = R"({
  "name": "Busier",
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 1, -6],
      "components": [ { "type": "Camera", "fieldOfView": 60, "farClipPlane": 100 } ] },
    { "name": "Sun", "rotation": [40, 20, 0], "components": [ { "type": "Light" } ] },
    { "name": "Cube", "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] },
    { "name": "Ball", "position": [1.5, 0, 0], "components": [ { "type": "MeshRenderer", "mesh": "sphere", "materials": ["#2020e0"] } ] },
    { "name": "Floor", "position": [0, -0.5, 0], "components": [ { "type": "MeshRenderer", "mesh": "plane", "materials": ["#808080"] } ] }
  ]
})";

TEST_F(RendererParts, WhatTheNextSceneDoesNotUseIsFreedOnceItHasSettled) {
    load(busier_scene);
    draw(3);
    const int meshes_before = window().render_stats().gpu_meshes;
    EXPECT_GE(meshes_before, 4); // cube, sphere and its stand-in, plane
    load(testing::red_cube_scene);
    draw(2);
    EXPECT_EQ(window().render_stats().gpu_meshes, meshes_before); // not yet: the scene is settling
    draw(SceneResourceCache<int, int>::settle_frames + 2);
    EXPECT_EQ(window().render_stats().gpu_meshes, 1); // the cube alone
    EXPECT_TRUE(reddish(at(0.5f, 0.5f)));             // and still drawn
}

TEST_F(RendererParts, AShadowMapIsDrawnOnlyWhenSomethingInItMovesAndLooksTheSame) {
    load(busier_scene);
    // Long enough for everything to count as standing still, then a still frame.
    draw(40);
    draw(1);
    EXPECT_EQ(window().render_stats().draw_calls, 3); // the camera's three; the kept map draws none
    const std::vector<std::uint8_t> kept = pixels_;
    engine().find("Ball")->set_position({1.5f, 0.5f, 0.f});
    draw(1);
    EXPECT_GT(window().render_stats().draw_calls, 3); // the moving ball over the kept map
    engine().find("Ball")->set_position({1.5f, 0.f, 0.f});
    draw(1);
    const std::vector<std::uint8_t> back = pixels_;
    draw(1);
    EXPECT_EQ(window().render_stats().draw_calls, 3); // it stopped: the map is kept again
    // The same picture as a map drawn afresh every frame.
    engine().system<RenderSystem>()->techniques().keep_shadows = false;
    draw(1);
    EXPECT_GT(window().render_stats().draw_calls, 3);
    EXPECT_TRUE(pixels_ == kept);
    EXPECT_TRUE(back == kept);
}

TEST_F(RendererParts, EveryQualityLevelDrawsTheScene) {
    // Scaled, multisampled and straight-into-the-frame views alike.
    load(testing::red_cube_scene);
    for (int level = 0; level < QualitySettings::level_count; ++level) {
        quality_settings(engine()).set_level(level);
        draw(2);
        EXPECT_TRUE(reddish(at(0.5f, 0.5f))) << QualitySettings::level_name(level);
        EXPECT_TRUE(sky(at(0.02f, 0.02f))) << QualitySettings::level_name(level);
    }
}

} // namespace
} // namespace engine
