// The sky pass in a real window: its gradient from the horizon up, the
// ground colour below, the sun where the light comes from, meshes in front
// of it, and the sky's fog on those meshes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/game_object.h"
#include "platform/render/render_system.h"
#include "platform/render/sky.h"
#include "tests/platform/window/window_fixture.h"

namespace engine {
namespace {

using SkyPass = testing::OffscreenWindow;

// The camera looks along +z at the horizon; the light shines back at it from
// 10 degrees up (yaw 180), so the sun is straight ahead, a little above the
// middle. Colours far apart, to tell each part from the others.
const char* sky_scene = R"({
  "name": "Sky",
  "objects": [
    { "name": "Main Camera", "tag": "MainCamera",
      "components": [ { "type": "Camera", "fieldOfView": 60, "farClipPlane": 300 } ] },
    { "name": "Sun", "rotation": [10, 180, 0], "components": [ { "type": "Light", "shadows": false } ] },
    { "name": "Sky", "components": [ { "type": "Sky", "zenithColor": [0, 0, 1, 1], "horizonColor": [1, 0, 0, 1],
        "groundColor": [0.1, 0.1, 0.1, 1], "sunColor": [0.1, 1, 0.1, 1], "sunSize": 4,
        "fogColor": [0.5, 0.5, 0.5, 1], "fogStart": 100, "fogEnd": 200 } ] },
    { "name": "Cube", "position": [2.5, -1.5, 6],
      "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] }
  ]
})";

// Where a direction this many degrees over the horizon, straight ahead, lands on the frame (0 top, 1 bottom).
float row_of(float degrees) {
    return 0.5f - 0.5f * std::tan(degrees * 3.14159265f / 180.f) / std::tan(30.f * 3.14159265f / 180.f);
}

TEST_F(SkyPass, DrawsTheGradientTheGroundAndTheSunWhereTheLightComesFrom) {
    load(sky_scene);
    draw(2);
    const testing::Rgb sun = at(0.5f, row_of(10.f));
    EXPECT_GT(sun.g, 200) << sun.r << " " << sun.g << " " << sun.b;
    EXPECT_LT(sun.r, 90);
    // Off the sun's side: bluer towards the zenith, redder towards the horizon.
    const testing::Rgb top = at(0.1f, 0.02f), low = at(0.1f, row_of(12.f));
    EXPECT_GT(top.b - top.r, 60) << top.r << " " << top.b;
    EXPECT_GT(low.r - low.b, 0) << low.r << " " << low.b;
    EXPECT_LT(low.g, 60) << "no sun glow out there";
    // The fog band at the horizon, the ground colour under it.
    const testing::Rgb band = at(0.1f, 0.5f), ground = at(0.1f, 0.9f);
    EXPECT_NEAR(band.r, 128, 30);
    EXPECT_NEAR(band.g, 128, 30);
    EXPECT_NEAR(band.b, 128, 30);
    EXPECT_LT(ground.r + ground.g + ground.b, 3 * 45) << ground.r << " " << ground.g << " " << ground.b;
    // A mesh in front of the sky hides it (its face to us is in its own shade: a darker red).
    const testing::Rgb cube = at(0.70f, 0.72f);
    EXPECT_GT(cube.r, cube.g + 50) << cube.r << " " << cube.g << " " << cube.b;
    EXPECT_GT(cube.r, cube.b + 50);
}

TEST_F(SkyPass, MeshesFadeIntoTheSkysFogColour) {
    load(sky_scene);
    Sky* sky = engine().system<RenderSystem>()->main_sky();
    ASSERT_NE(sky, nullptr);
    sky->fogStart = 0.5f;
    sky->fogEnd = 4.f; // the cube is about 7 m away: wholly in the fog
    draw(2);
    const testing::Rgb cube = at(0.70f, 0.72f);
    EXPECT_NEAR(cube.r, 128, 8);
    EXPECT_NEAR(cube.g, 128, 8);
    EXPECT_NEAR(cube.b, 128, 8);
}

} // namespace
} // namespace engine
