#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/core/engine.h"
#include "platform/render/mesh_renderer.h"
#include "platform/render/render_system.h"
#include "platform/scenario/scenario.h"
#include "platform/scenario/scenario_runner.h"
#include "tests/platform/window/window_fixture.h"

namespace engine {
namespace {

using testing::OffscreenWindow;
using testing::Rgb;

using WindowDrawing = OffscreenWindow;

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
    cube->get_component<MeshRenderer>()->set_enabled(true);
    draw();
    EXPECT_TRUE(reddish(at(0.5f, 0.5f)));
    engine().destroy(*cube->get_component<MeshRenderer>());
    draw(2);
    EXPECT_TRUE(sky(at(0.5f, 0.5f)));
}

TEST_F(WindowDrawing, ScreenshotWritesAPngOfTheLastFrame) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fps_window_test_shot.png";
    std::filesystem::remove(file);
    RenderSystem& rs = *engine().system<RenderSystem>();
    std::string error;
    EXPECT_FALSE(rs.save_screenshot(file, error));
    EXPECT_NE(error.find("no frame has been drawn yet"), std::string::npos) << error;

    load(testing::red_cube_scene);
    draw();
    ASSERT_TRUE(rs.save_screenshot(file, error)) << error;
    std::ifstream in(file, std::ios::binary);
    char magic[8] = {};
    in.read(magic, 8);
    EXPECT_EQ(std::string(magic + 1, 3), "PNG");
    std::filesystem::remove(file);

    EXPECT_FALSE(rs.save_screenshot("/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
}

// {"screenshot": "x.png"} writes mid-run in the window and is skipped headless.
TEST_F(WindowDrawing, ScenarioScreenshotStep) {
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "fps_window_test_step.png";
    std::filesystem::remove(file);
    const std::string text = std::string(R"({"scene": )") + testing::red_cube_scene + R"(, "steps": [
        {"frames": 2}, {"screenshot": ")" + file.string() + R"("}, {"frames": 1}]})";
    ScenarioParse p = parse_scenario(text, "shot.json", ".");
    ASSERT_TRUE(p.ok) << p.error;
    std::ostringstream out;
    const ScenarioVerdict v = run_scenario(engine(), p.scenario, out);
    EXPECT_EQ(v.exit_code, 0) << v.line;
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << out.str();
    std::filesystem::remove(file);

    Engine headless;
    std::ostringstream hout;
    EXPECT_EQ(run_scenario(headless, p.scenario, hout).exit_code, 0);
    EXPECT_NE(hout.str().find("skipped (headless run)"), std::string::npos) << hout.str();
    EXPECT_FALSE(std::filesystem::exists(file));

    const ScenarioParse bad = parse_scenario(R"({"steps": [{"screenshot": "x.jpg"}]})", "bad.json", ".");
    EXPECT_FALSE(bad.ok);
    EXPECT_NE(bad.error.find("/steps/0/screenshot: expects a .png file name, got 'x.jpg'"), std::string::npos)
        << bad.error;
}

TEST(HeadlessDrawing, ScreenshotsAreRefusedWithAReason) {
    Engine e;
    std::string error;
    EXPECT_FALSE(e.system<RenderSystem>()->save_screenshot("x.png", error));
    EXPECT_NE(error.find("headless"), std::string::npos);
}

} // namespace
} // namespace engine
