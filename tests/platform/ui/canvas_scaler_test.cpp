#include "platform/ui/canvas_scaler.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

TEST(CanvasScaler, ScalesWithHeightAndCentresTheLayout) {
    struct Case {
        vec2 screen, reference;
        float scale;
        vec2 offset;
    } cases[] = {
        {{1280, 720}, {0, 0}, 1.f, {0, 0}},
        {{3840, 2160}, {0, 0}, 3.f, {0, 0}},       // 4K
        {{2340, 1080}, {0, 0}, 1.5f, {210, 0}},    // a wide phone: extra width both sides
        {{720, 1280}, {0, 0}, 0.5625f, {0, 437.5f}}, // held upright: fitted by width
        {{800, 600}, {800, 600}, 1.f, {0, 0}},     // the canvas's own reference
        {{0, 0}, {0, 0}, 1.f, {0, 0}},             // minimised: left alone
    };
    for (const Case& c : cases) {
        const CanvasFit f = fit_canvas(c.screen, c.reference);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(f.offset.x, c.offset.x) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(f.offset.y, c.offset.y) << c.screen.x << "x" << c.screen.y;
    }
}


// HUD pieces of a 1280 x 720 layout, 20 px in from each corner (100 x 40,
// pivot centre), anchored to their corners, a child label on the top left
// one, and a plain element at the top middle that is not anchored.
constexpr const char* hud = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720}], "children": [
    {"name": "TopLeft", "position": [70, 680, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 40, "anchorX": 0, "anchorY": 1}, {"type": "Image"}],
     "children": [{"name": "Label", "position": [10, 0, 0], "components": [
      {"type": "RectTransform", "width": 40, "height": 20}]}]},
    {"name": "TopRight", "position": [1210, 680, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 40, "anchorX": 1, "anchorY": 1}, {"type": "Image"}]},
    {"name": "BottomLeft", "position": [70, 40, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 40, "anchorX": 0, "anchorY": 0}, {"type": "Image"}]},
    {"name": "BottomRight", "position": [1210, 40, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 40, "anchorX": 1, "anchorY": 0}, {"type": "Image"}]},
    {"name": "Middle", "position": [640, 680, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 40}, {"type": "Image"}]}
  ]}
]})";

TEST(CanvasAnchors, AnchoredElementsKeepTheirCornersOnEveryWindowShape) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    std::string error;
    ASSERT_TRUE(e.scenes().load_text_now(hud, "anchors", &error)) << error;
    UiSystem* ui = e.system<UiSystem>();
    auto rect = [&](const char* path) { return e.find_path(path)->get_component<RectTransform>()->screen_rect(); };
    // The layout's 20 px from each edge, times the fit's scale, on each screen.
    for (vec2 screen : {vec2{1280, 720}, vec2{960, 720}, vec2{2400, 1080}, vec2{720, 1280}}) {
        ui->set_screen_size(screen);
        e.step(0.02f);
        const float s = fit_canvas(screen, {1280, 720}).scale, in = 20.f * s;
        const std::string at = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        EXPECT_NEAR(rect("Canvas/TopLeft").min.x, in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/TopLeft").max().y, screen.y - in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/TopRight").max().x, screen.x - in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/TopRight").max().y, screen.y - in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/BottomLeft").min.x, in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/BottomLeft").min.y, in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/BottomRight").max().x, screen.x - in, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/BottomRight").min.y, in, 0.01f) << at;
        // The child goes with its anchored parent: 10 layout px right of its centre.
        EXPECT_NEAR(rect("Canvas/TopLeft/Label").center().x, rect("Canvas/TopLeft").center().x + 10.f * s, 0.01f) << at;
        EXPECT_NEAR(rect("Canvas/TopLeft/Label").center().y, rect("Canvas/TopLeft").center().y, 0.01f) << at;
        // Not anchored: moves with the centred layout, and is hit where it is drawn.
        const CanvasFit f = fit_canvas(screen, {1280, 720});
        EXPECT_NEAR(rect("Canvas/Middle").center().y, f.offset.y + 680.f * s, 0.01f) << at;
        EXPECT_EQ(ui->element_at(rect("Canvas/TopRight").center()), e.find_path("Canvas/TopRight")) << at;
    }
    // At 960 x 720 the layout is 960 x 540 with 90 px above and below: the top
    // corners are 15 px from the window's top, not 105.
    ui->set_screen_size({960, 720});
    e.step(0.02f);
    EXPECT_NEAR(rect("Canvas/TopLeft").max().y, 705.f, 0.01f);
    EXPECT_NEAR(rect("Canvas/Middle").max().y, 90.f + 700.f * 0.75f, 0.01f);
}

} // namespace
} // namespace engine
