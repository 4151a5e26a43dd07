/*
 * Draws small JSON scenes in an offscreen window and judges them by the pixels read back, the
 * render statistics and the files written. The fixture gives each windowed test its own engine and
 * window. load() puts a scene in, draw() runs frames and copies the last one into pixels_, and
 * at() samples that copy, so a change to a scene or a setting shows in at() only after another
 * draw(). The headless checks use a bare Engine with no window.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/engine/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_stats.h"
#include "platform/render/render_system.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"
#include "tests/platform/window/window_fixture.h"

namespace engine {
namespace {

using testing::OffscreenWindow;
using testing::Rgb;

using WindowDrawing = OffscreenWindow;

// The camera is 4 m from the cube, where a 60 degree view is 4.6 m high (2 * 4 * tan 30) and 8.2 m
// wide, so the cube covers the centre and leaves the corners free. The scene has no sky object:
// the blue expected there is what the renderer puts behind the meshes.
TEST_F(WindowDrawing, RedCubeInTheMiddleSkyAtTheCorners) {
    load(testing::red_cube_scene);
    draw();
    EXPECT_TRUE(reddish(at(0.5f, 0.5f)));
    for (auto [x, y] : {std::pair{0.02f, 0.02f}, {0.98f, 0.02f}, {0.02f, 0.98f}, {0.98f, 0.98f}})
        EXPECT_TRUE(sky(at(x, y))) << x << "," << y;
    // Flat shading: the face toward the sun is brighter than the one turned away.
    const Rgb left = at(0.45f, 0.5f), right = at(0.58f, 0.5f);
    EXPECT_NE(left.r, right.r);
}

TEST_F(WindowDrawing, RendererSwitchedOffOrRemovedIsNotDrawn) {
    load(testing::red_cube_scene);
    GameObject* cube = engine().find("Cube");
    ASSERT_TRUE(cube);
    cube->get_component<MeshRenderer>()->set_enabled(false);
    draw();
    EXPECT_TRUE(sky(at(0.5f, 0.5f)));
    // Red coming back shows that the sky seen before was due to the switch and not to a scene that
    // never drew.
    cube->get_component<MeshRenderer>()->set_enabled(true);
    draw();
    EXPECT_TRUE(reddish(at(0.5f, 0.5f)));
    engine().destroy(*cube->get_component<MeshRenderer>());
    // Two frames here, against one after set_enabled(): the check does not demand that destroy()
    // takes effect in the very next frame.
    draw(2);
    EXPECT_TRUE(sky(at(0.5f, 0.5f)));
}

TEST_F(WindowDrawing, OnlyWhatTheViewHoldsIsDrawnAndAMoveIsSeenAtOnce) {
    load(R"({
      "name": "Culling",
      "objects": [
        { "name": "Main Camera", "tag": "MainCamera", "position": [0, 0, -4],
          "components": [ { "type": "Camera", "fieldOfView": 60, "farClipPlane": 100 } ] },
        { "name": "Sun", "rotation": [40, 20, 0], "components": [ { "type": "Light" } ] },
        { "name": "Cube", "rotation": [0, 25, 0],
          "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] },
        { "name": "Rig", "position": [0, 0, -10], "children": [
          { "name": "Held", "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] } ] },
        { "name": "Far", "position": [0, 0, 300],
          "components": [ { "type": "MeshRenderer", "mesh": "sphere", "materials": ["#e02020"] } ] }
      ]
    })");
    // Shadows must be on for the caster count below; level 0 turns them off.
    quality_settings(engine()).set_level(3);
    draw();
    const RenderStats& s = window().render_stats();
    // Cube, Held and Far make three. Held starts at z -10, behind the camera at z -4, and Far is
    // 304 m away against a far plane of 100, so Cube alone is drawn.
    EXPECT_EQ(s.renderers, 3);
    EXPECT_EQ(s.drawn, 1);
    // Behind the camera but near enough to throw a shadow into the view; the far one is not.
    EXPECT_EQ(s.shadow_casters, 2);
    // At 4 m, 0.69 of the width is about 1.56 m right of the centre (0.38 * 4.1), where Held will
    // stand once its parent is at x 1.6. Sky here first proves that the red below comes from the
    // move.
    EXPECT_TRUE(sky(at(0.69f, 0.5f)));
    // Moving the parent brings the held cube into view in the very next frame.
    engine().find("Rig")->set_position({1.6f, 0.f, 0.f});
    // Held has to be culled by its new world position, taken from the parent. With the old one it
    // would still count as behind the camera and drawn would stay 1.
    draw();
    EXPECT_EQ(window().render_stats().drawn, 2);
    EXPECT_TRUE(reddish(at(0.69f, 0.5f)));
}

TEST_F(WindowDrawing, ScreenshotWritesAPngOfTheLastFrame) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fps_window_test_shot.png";
    // A file left by an earlier run could pass the signature check without anything having been
    // written.
    std::filesystem::remove(file);
    RenderSystem& rs = *engine().system<RenderSystem>();
    std::string error;
    // SetUp() opens the window but runs no frame, so there is nothing to save yet.
    EXPECT_FALSE(rs.save_screenshot(file, error));
    EXPECT_NE(error.find("no frame has been drawn yet"), std::string::npos) << error;

    load(testing::red_cube_scene);
    draw();
    ASSERT_TRUE(rs.save_screenshot(file, error)) << error;
    std::ifstream in(file, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    // A PNG file starts with one non-text byte and then these three letters, hence the + 1. The
    // zeroed buffer makes a failed read compare unequal.
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(file);

    // A frame exists by now, so this failure can come only from the path. The same error string is
    // used again and must carry the new reason.
    EXPECT_FALSE(rs.save_screenshot("/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// {"screenshot": "x.png"} writes mid-run in the window and is skipped headless.
TEST_F(WindowDrawing, ScenarioScreenshotStep) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fps_window_test_step.png";
    std::filesystem::remove(file);
    // The scene is spliced in as a JSON object, not as a quoted string. Two frames come before the
    // screenshot step, because saving is refused until one has been drawn.
    const std::string text = std::string(R"({"scene": )") + testing::red_cube_scene + R"(, "steps": [
        {"frames": 2}, {"screenshot": ")" + file.string() + R"("}, {"frames": 1}]})";
    ScenarioParse p = parse_scenario(text, "shot.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    std::ostringstream out;
    const ScenarioVerdict v = run_scenario(engine(), p.scenario, out);
    EXPECT_EQ(v.exit_code, 0) << v.line;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << out.str();
    std::filesystem::remove(file);

    // The same parsed scenario in an engine without a window. The run must still succeed, and
    // since the file was removed above, its absence shows that the step wrote nothing.
    Engine headless;
    std::ostringstream hout;
    EXPECT_EQ(run_scenario(headless, p.scenario, hout).exit_code, 0);
    EXPECT_NE(hout.str().find("skipped (headless run)"), std::string::npos) << hout.str();
    EXPECT_FALSE(std::filesystem::exists(file));

    // A wrong extension is caught while parsing, before anything runs, and the message points at
    // the step by its index from 0.
    const ScenarioParse bad = parse_scenario(R"({"steps": [{"screenshot": "x.jpg"}]})", "bad.json", ".");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("/steps/0/screenshot: expects a .png file name, got 'x.jpg'"), std::string::npos)
        << bad.error;
}

// A plain TEST, so no window is attached. The reason must name the headless run, unlike the "no
// frame has been drawn yet" of a window before its first draw.
TEST(HeadlessDrawing, ScreenshotsAreRefusedWithAReason) {
    Engine e;
    std::string error;
    EXPECT_FALSE(e.system<RenderSystem>()->save_screenshot("x.png", error));
    EXPECT_NE(error.find("headless"), std::string::npos);
}

} // namespace
} // namespace engine

namespace engine {
namespace {

using testing::OffscreenWindow;
using testing::Rgb;
using WindowEffects = OffscreenWindow;

// Sum of the channels, 0 to 765, so a margin of 60 means 20 per channel on average.
int brightness(Rgb c) { return c.r + c.g + c.b; }

// A slab over the ground in the noon sun, seen from the side and above.
const char* shadow_scene = R"({
  "name": "Shadow",
  "objects": [
    { "name": "Main Camera", "position": [0, 6, -6], "rotation": [45, 0, 0],
      "components": [ { "type": "Camera", "farClipPlane": 100 } ] },
    { "name": "Sun", "rotation": [90, 0, 0], "components": [ { "type": "Light" } ] },
    { "name": "Ground", "components": [ { "type": "MeshRenderer", "mesh": "plane", "materials": ["#ffffff"] } ] },
    { "name": "Slab", "position": [0, 2, 0], "scale": [2, 0.2, 2],
      "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#2040ff"] } ] }
  ]
})";

TEST_F(WindowEffects, ShadowsFollowTheQualityLevelFromTheNextFrame) {
    load(shadow_scene);
    // Straight below the slab, on the ground: the camera sees it past the slab's front edge.
    quality_settings(engine()).set_level(3);
    draw();
    // The middle ray falls at 45 degrees from (0, 6, -6) towards the origin. It passes the slab's
    // height of 2 at z -2, in front of the slab, and reaches the ground beneath it, where the
    // overhead sun is blocked. Row 0.85 looks at ground nearer the camera, outside the shadow.
    const Rgb shaded = at(0.5f, 0.52f);
    const Rgb open_ground = at(0.5f, 0.85f);
    EXPECT_LT(brightness(shaded) + 100, brightness(open_ground));
    quality_settings(engine()).set_level(0); // "Very Low": no shadows
    draw();
    // The same pixel of the same scene, so the gain comes from the quality level alone.
    EXPECT_GT(brightness(at(0.5f, 0.52f)), brightness(shaded) + 60);
}

TEST_F(WindowEffects, ParticlesAndWorldTextsAreDrawn) {
    load(R"({
      "name": "Effects",
      "objects": [
        { "name": "Main Camera", "position": [0, 0, -5], "components": [ { "type": "Camera" } ] },
        { "name": "Sparks", "position": [-1.2, 0, 0],
          "components": [ { "type": "ParticleSystem", "startSpeed": 0, "startLifetime": 10, "startSize": 1,
                            "emissionRate": 0, "burstCount": 5, "gravityModifier": 0, "startColor": [1, 0, 0, 1] } ] },
        { "name": "Label", "position": [1.2, 0, 0],
          "components": [ { "type": "TextMesh", "text": "MMM", "anchor": 4, "characterSize": 0.3 } ] }
      ]
    })");
    // Zero speed and gravity keep the burst where the object is, and 3 frames are 0.05 s of its 10
    // s life, so the place to sample is known.
    draw(3);
    // 1.2 m off centre at 5 m with a 60 degree view: 0.117 of the width.
    EXPECT_TRUE(reddish(at(0.5f - 0.117f, 0.5f))) << "no particle where the sparks are";
    // One fixed pixel could fall in a gap between strokes, so about 30 samples, 1.6 pixels apart,
    // are taken across the label, whose middle is at 0.617.
    int white = 0;
    for (float x = 0.55f; x < 0.7f; x += 0.005f) {
        const Rgb c = at(x, 0.5f);
        if (c.r > 200 && c.g > 200 && c.b > 200) ++white;
    }
    EXPECT_GT(white, 3) << "no text where the label is";
}

TEST_F(WindowEffects, WorldTextsShowOverGeometryInFrontOfThem) {
    // A head-up text behind the weapon in the hands is still read.
    load(R"({
      "name": "Hud",
      "objects": [
        { "name": "Main Camera", "position": [0, 0, -5], "components": [ { "type": "Camera" } ] },
        { "name": "Weapon", "scale": [3, 3, 1],
          "components": [ { "type": "MeshRenderer", "mesh": "cube", "materials": ["#e02020"] } ] },
        { "name": "Label", "position": [0, 0, 1],
          "components": [ { "type": "TextMesh", "text": "MMM", "anchor": 4, "characterSize": 0.5 } ] }
      ]
    })");
    draw();
    // Both colours are counted over the same area. White shows the text came through; red shows
    // the cube really is there, so the text is not visible merely because nothing covers it.
    int white = 0, red = 0;
    for (float y = 0.45f; y < 0.55f; y += 0.01f)
        for (float x = 0.4f; x < 0.6f; x += 0.005f) {
            const Rgb c = at(x, y);
            if (c.r > 200 && c.g > 200 && c.b > 200) ++white;
            if (reddish(c)) ++red;
        }
    EXPECT_GT(white, 3) << "the text is hidden by the cube";
    EXPECT_GT(red, 3) << "the cube is not around the text";
}

} // namespace
} // namespace engine

namespace engine {
namespace {

using testing::OffscreenWindow;
using WindowInspector = OffscreenWindow;

TEST_F(WindowInspector, OpensOverTheGameAndStaysOutOfScreenshots) {
    load(testing::red_cube_scene);
    draw();
    // A copy, since draw() overwrites pixels_. Comparing every byte works because nothing in this
    // scene moves between frames.
    const std::vector<std::uint8_t> before = pixels_;
    window().set_inspector_visible(true);
    ASSERT_TRUE(window().inspector_visible());
    draw(3);
    EXPECT_EQ(pixels_, before);
    // Frame phases are timed for its graph.
    EXPECT_GT(engine().phase_times().render, 0.f);
    window().set_inspector_visible(false);
    EXPECT_FALSE(window().inspector_visible());
}

} // namespace
} // namespace engine
