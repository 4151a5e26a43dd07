/*
 * Checks that a rectangle hanging over the screen edge is brought back by the smallest shift,
 * first on the bare function and then in a running engine. The engine tests load a small layout,
 * step a frame, and compare where an element is drawn and hit with the position its object holds.
 * That position must stay put, while the drawing, the hit test and the children use the shifted
 * place.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/screen_clamp.h"
#include "platform/ui/ui_system.h"

namespace engine {
namespace {

TEST(ShiftOntoScreen, MovesARectangleJustFarEnoughToBeWhole) {
    struct Case {
        const char* what;
        ScreenRect r;
        // The shift is what is added to the low corner. A right edge at 1250 + 80 = 1330 is 50
        // over 1280, so x shifts by -50. A width of 900 on a screen of 720 belongs at (720 - 900)
        // / 2 = -90, which from -40 is also -50.
        vec2 screen, shift;
    } cases[] = {
        {"inside", {{100, 100}, {50, 50}}, {1280, 720}, {0, 0}},
        {"touching both edges", {{0, 0}, {1280, 720}}, {1280, 720}, {0, 0}},
        {"past the right and top", {{1250, 700}, {80, 80}}, {1280, 720}, {-50, -60}},
        {"past the left and bottom", {{-30, -5}, {80, 80}}, {1280, 720}, {30, 5}},
        {"far off", {{-5000, 9000}, {100, 100}}, {1280, 720}, {5000, -8380}},
        {"wider than the screen: centred", {{-40, 10}, {900, 100}}, {720, 1280}, {-50, 0}},
        {"minimised: left alone", {{-40, -40}, {80, 80}}, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const vec2 s = shift_onto_screen(c.r, c.screen);
        EXPECT_FLOAT_EQ(s.x, c.shift.x) << c.what;
        EXPECT_FLOAT_EQ(s.y, c.shift.y) << c.what;
    }
}

// A control dropped past the right edge of a 1280 x 720 layout, with a label
// child, and a plain element beside it that does not keep on screen.
constexpr const char* layout = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Fire", "position": [1270, 100, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 100, "keepOnScreen": true},
      {"type": "Image"}, {"type": "Button"}], "children": [
      {"name": "Label", "position": [0, 0, 0], "components": [{"type": "RectTransform", "width": 100, "height": 20}]}]},
    {"name": "Loose", "position": [1270, 600, 0], "components": [
      {"type": "RectTransform", "width": 100, "height": 100}, {"type": "Image"}]}
  ]}
]})";

struct KeepOnScreen : ::testing::Test {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    UiSystem* ui = nullptr;
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(layout, "keep on screen", &error)) << error;
        ui = e.system<UiSystem>();
        e.step(0.02f);
    }
    // Dereferences the lookup directly, so the path must name an object in the layout.
    GameObject& obj(const char* path) { return *e.find_path(path); }
    ScreenRect drawn(const char* path) { return obj(path).get_component<RectTransform>()->screen_rect(); }
};

TEST_F(KeepOnScreen, DrawnAndHitInsideWhileThePositionStays) {
    EXPECT_EQ(obj("Canvas/Fire").position(), (vec3{1270, 100, 0}));
    // Centred at 1270 and 100 wide, it would span 1220 to 1320; that is 40 over the edge, so it is
    // drawn from 1180.
    EXPECT_EQ(drawn("Canvas/Fire").min, (vec2{1180, 50}));
    // The label travels with its control; an element without the flag does not move.
    EXPECT_EQ(drawn("Canvas/Fire/Label").center(), (vec2{1230, 100}));
    EXPECT_EQ(drawn("Canvas/Loose").min, (vec2{1220, 550}));
    // x = 1200 lies left of the unshifted span, so only a hit test on the shifted rectangle finds
    // the control here.
    EXPECT_EQ(ui->element_at({1200, 100}), &obj("Canvas/Fire"));
    EXPECT_EQ(ui->element_at({1275, 100}), &obj("Canvas/Fire"));
    std::string why;
    EXPECT_TRUE(ui->click_object(obj("Canvas/Fire"), why)) << why;
}

TEST_F(KeepOnScreen, EveryWindowShapeKeepsTheControlWholeAndHittable) {
    // The canvas scales with the screen; the control's place is screen
    // pixels and stays so, only its drawing moves.
    for (vec2 screen : {vec2{2400, 1080}, vec2{720, 1280}, vec2{3840, 2160}, vec2{640, 360}}) {
        ui->set_screen_size(screen);
        e.step(0.02f);
        // Placed after the step, once the canvas has its new size; the rectangle is then read
        // without another step.
        obj("Canvas/Fire").set_position({1270, 100, 0});
        const ScreenRect r = drawn("Canvas/Fire");
        const std::string at = std::to_string(int(screen.x)) + "x" + std::to_string(int(screen.y));
        EXPECT_GE(r.min.x, 0.f) << at;
        EXPECT_GE(r.min.y, 0.f) << at;
        EXPECT_LE(r.max().x, screen.x) << at;
        EXPECT_LE(r.max().y, screen.y) << at;
        EXPECT_LT(glm::distance(obj("Canvas/Fire").position(), (vec3{1270, 100, 0})), 0.01f) << at;
        EXPECT_EQ(ui->element_at(r.center()), &obj("Canvas/Fire")) << at;
    }
}

} // namespace
} // namespace engine
