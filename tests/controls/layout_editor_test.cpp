/*
 * Checks the layout editor's tools around the draggable controls: reset, drawing at the screen
 * edge, the grid with its snapping, and the first-run hint. Each test loads a small canvas scene,
 * acts through the simulated pointer or a component's method, and runs frames so that the controls
 * pick up the change. The saved preferences link the parts: drags write them, in-play controls
 * follow them, reset deletes them, and the snap setting and the hint's "shown" mark are kept there
 * too. A control's position and the rectangle it is drawn in are checked separately, because they
 * differ near an edge.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "controls/controls_hint.h"
#include "controls/layout_grid.h"
#include "controls/layout_reset.h"
#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/rect_transform.h"
#include "platform/ui/ui_system.h"
#include "state/saved_keys.h"

namespace {

using engine::vec2;
using engine::vec3;

// ui is null until load() has run, so a test must load a scene before it drags or resizes.
struct Editor : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    engine::UiSystem* ui = nullptr;

    // May be called again in the same test; the preferences survive, which the hint test relies
    // on.
    void load(const char* scene) {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(scene, "layout editor test", &error)) << error;
        ui = e.system<engine::UiSystem>();
        e.run_frames(1, 0.02f);
    }
    // The path must exist in the loaded scene, as the result is dereferenced unchecked.
    engine::GameObject& obj(std::string_view path) { return *e.find_path(path); }
    vec3 at(std::string_view path) { return obj(path).position(); }
    // Within a hundredth of a pixel: a scaled canvas's inverse leaves float dust.
    float off(std::string_view path, vec3 want) { return glm::distance(at(path), want); }
    // The rectangle on screen, which can lie away from position() when a control hangs over an
    // edge.
    engine::ScreenRect drawn(std::string_view path) {
        return obj(path).get_component<engine::RectTransform>()->screen_rect();
    }
};

// The menu's customisation copy of the fire control, the in-play fire
// control, and the reset button's handler.
constexpr const char* reset_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "EditFire", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
      {"type": "Fire_Drag", "Fire": "Canvas/EditFire"}]},
    {"name": "PlayFire", "position": [1100, 150, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
      {"type": "Fire_Drop", "Fire": "Canvas/PlayFire"}]},
    {"name": "Panel", "components": [{"type": "LayoutReset"}]}
  ]}
]})";

TEST_F(Editor, ResetDeletesEveryLayoutKeyAndPutsTheControlsBackLive) {
    load(reset_scene);
    // Fills in the keys of every control in the table, so that the reset has something to delete
    // for controls that this scene does not contain.
    for (const auto& k : key::control_layout) {
        e.prefs().set_string(k.flag, "true");
        e.prefs().set_float(k.x, 1.f);
        e.prefs().set_float(k.y, 2.f);
        e.prefs().set_float(k.z, 3.f);
    }
    // A key outside the layout, which the reset must leave alone.
    e.prefs().set_int("score", 750);
    ASSERT_TRUE(ui->drag_object(obj("Canvas/EditFire"), {300, 220}, 3));
    e.run_frames(1, 0.02f);
    ASSERT_LT(off("Canvas/PlayFire", vec3{300, 220, 0}), 0.01f);

    // On a wider window the scene's place is where the scaled layout has it.
    ui->set_screen_size({2400, 1080});
    // Calls the button's handler directly; the scene has no button to press.
    obj("Canvas/Panel").get_component<controls::LayoutReset>()->ResetLayout();
    e.run_frames(1, 0.02f);
    for (const auto& k : key::control_layout)
        for (std::string_view name : {k.flag, k.x, k.y, k.z}) EXPECT_FALSE(e.prefs().has_key(name)) << name;
    EXPECT_EQ(e.prefs().get_int("score"), 750);
    EXPECT_TRUE(e.log().contains("Control layout reset"));
    // The scale is 1080 / 720 = 1.5, so the 1280-wide layout takes 1920 of 2400 pixels and leaves
    // 240 on either side. EditFire's scene x of 100 becomes 240 + 150 = 390, and its y becomes
    // 150.
    EXPECT_LT(off("Canvas/EditFire", vec3{240 + 100 * 1.5f, 150, 0}), 0.01f);
    EXPECT_LT(off("Canvas/PlayFire", vec3{240 + 1100 * 1.5f, 225, 0}), 0.01f);
    // More frames show that no leftover key pulls the control back to the dragged place.
    e.run_frames(3, 0.02f);
    EXPECT_LT(off("Canvas/PlayFire", vec3{240 + 1100 * 1.5f, 225, 0}), 0.01f);

    // The layout works as before afterwards.
    ASSERT_TRUE(ui->drag_object(obj("Canvas/EditFire"), {500, 400}, 3));
    e.run_frames(1, 0.02f);
    EXPECT_EQ(e.prefs().get_string("Customized1"), "true");
    EXPECT_LT(off("Canvas/PlayFire", vec3{500, 400, 0}), 0.01f);
}

TEST_F(Editor, ADragPastTheEdgeIsSavedAsDroppedAndDrawnWhereItCanBeTaken) {
    load(reset_scene);
    // The control is 80 pixels square, so with its centre at (1278, 5) it would hang over the
    // right and bottom edges.
    ASSERT_TRUE(ui->drag_object(obj("Canvas/EditFire"), {1278, 5}, 4));
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 1278.f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireY"), 5.f);
    for (const char* path : {"Canvas/EditFire", "Canvas/PlayFire"}) {
        EXPECT_LT(off(path, vec3{1278, 5, 0}), 0.01f) << path;
        // Drawn 40 pixels, half its size, inside both edges: 1280 - 40 = 1240 across and 0 + 40 =
        // 40 up. The position keeps the dropped value.
        EXPECT_EQ(drawn(path).center(), (vec2{1240, 40})) << path;
    }
    // Taken where it is drawn, and dragged on from there.
    EXPECT_EQ(ui->element_at({1250, 30}), &obj("Canvas/PlayFire"));
    // Hidden so that the next drag can reach EditFire underneath.
    obj("Canvas/PlayFire").set_active(false);
    ASSERT_TRUE(ui->drag_object(obj("Canvas/EditFire"), {640, 360}, 2));
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 640.f);
}

// The grid object sits at the centre of the 1280x720 layout.
constexpr const char* grid_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Grid", "position": [640, 360, 0], "components": [{"type": "LayoutGrid", "spacing": 40}]}
  ]}
]})";

// The counts follow from a line through the centre and as many as fit on either side. Upright, 40
// * 0.5625 = 22.5 pixels apart, 28 lines fit into the 640 pixels above the centre and 28 below it,
// which makes 57.
TEST_F(Editor, TheGridReachesEveryEdgeOfAnyScreenAndNeverCatchesThePointer) {
    load(grid_scene);
    auto* grid = obj("Canvas/Grid").get_component<controls::LayoutGrid>();
    struct Case {
        vec2 screen;
        std::size_t lines; // vertical + horizontal
    } cases[] = {
        {{1280, 720}, 33 + 19},  // every 40 pixels, edges included
        {{2400, 1080}, 41 + 19}, // scale 1.5: every 60, across the extra width too
        {{720, 1280}, 33 + 57},  // upright, scale 0.5625: every 22.5, above and below the layout too
    };
    for (const Case& c : cases) {
        ui->set_screen_size(c.screen);
        e.run_frames(2, 0.02f);
        EXPECT_EQ(grid->line_count(), c.lines) << c.screen.x;
        const engine::ScreenRect first = drawn("Canvas/Grid/Line 1");
        EXPECT_NEAR(first.min.y, 0.f, 0.01f) << c.screen.x;
        EXPECT_NEAR(first.max().y, c.screen.y, 0.01f) << c.screen.x;
        EXPECT_NEAR(first.center().x, 0.f, 0.01f) << c.screen.x;
        // Looking right on the line finds no element, so a drag that begins there is not caught by
        // the grid.
        EXPECT_EQ(ui->element_at(first.center()), nullptr);
    }
}

// EditFire's place is relative to the panel at (640, 360), so -540 and -260 put it at (100, 100)
// on the screen.
constexpr const char* snap_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Panel", "position": [640, 360, 0], "children": [
      {"name": "Grid", "components": [{"type": "LayoutGrid", "spacing": 40}]},
      {"name": "EditFire", "position": [-540, -260, 0], "components": [
        {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
        {"type": "Fire_Drag", "Fire": "Canvas/Panel/EditFire"}]}]}
  ]}
]})";

// The same drop is made three times, with snapping off, on and off again, so only the setting can
// explain a different result.
TEST_F(Editor, SnappingPutsADroppedControlOnACrossingOnlyOnceTurnedOn) {
    load(snap_scene);
    auto* grid = obj("Canvas/Panel/Grid").get_component<controls::LayoutGrid>();
    auto drop_at = [&](vec2 p) {
        ASSERT_TRUE(ui->drag_object(obj("Canvas/Panel/EditFire"), p, 2));
        e.run_frames(1, 0.02f);
    };
    drop_at({305, 222});
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 305.f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireY"), 222.f);

    grid->ToggleSnap();
    EXPECT_EQ(e.prefs().get_int(controls::layout_snap_key), 1);
    drop_at({305, 222});
    // Crossings lie at multiples of 40 on this screen: 305 / 40 = 7.6 rounds to 8, giving 320, and
    // 222 / 40 = 5.55 rounds to 6, giving 240. The snapped place is what gets saved.
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 320.f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireY"), 240.f);
    EXPECT_LT(off("Canvas/Panel/EditFire", vec3{320, 240, 0}), 0.01f);

    grid->ToggleSnap();
    // Turning it off stores 0 and keeps the key.
    EXPECT_EQ(e.prefs().get_int(controls::layout_snap_key), 0);
    drop_at({305, 222});
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 305.f);
}

// The first-run hint over an in-play fire control saved past the edge.
constexpr const char* hint_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Fire", "position": [1100, 150, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"}, {"type": "Button"},
      {"type": "Fire_Drop", "Fire": "Canvas/Fire"}]},
    {"name": "Hint", "position": [640, 360, 0], "components": [
      {"type": "RectTransform", "width": 5120, "height": 2880}, {"type": "Image", "raycastTarget": false},
      {"type": "ControlsHint", "controls": ["Canvas/Fire"], "callouts": ["Canvas/Hint/Fire"]}], "children": [
      {"name": "Fire", "components": [{"type": "RectTransform"}, {"type": "Image", "raycastTarget": false}]}]}
  ]}
]})";

TEST_F(Editor, TheHintMarksTheControlsOnceAndTheDismissingTapStillPlays) {
    // Written before loading, so the control is already at its saved place past the right edge
    // when the hint looks for it.
    e.prefs().set_string("Customized1", "true");
    e.prefs().set_float("FireX", 1300.f);
    e.prefs().set_float("FireY", 150.f);
    load(hint_scene);
    e.run_frames(1, 0.02f);
    ASSERT_TRUE(obj("Canvas/Hint").active_self());
    // The callout follows the drawn rectangle, 1280 - 40 = 1240, and not the saved x of 1300. Its
    // size comes from the control too, as the scene gives the callout none.
    EXPECT_EQ(drawn("Canvas/Hint/Fire").center(), (vec2{1240, 150}));
    EXPECT_EQ(drawn("Canvas/Hint/Fire").size, (vec2{80, 80}));

    // Held for one frame and released in the next, so the UI sees a press and a release as
    // separate steps.
    e.input().set_pointer({1240, 150});
    e.input().set_pointer_held(true);
    e.run_frames(1, 0.02f);
    e.input().set_pointer_held(false);
    e.run_frames(1, 0.02f);
    EXPECT_FALSE(obj("Canvas/Hint").active_self());
    EXPECT_EQ(e.prefs().get_int(controls::controls_hint_shown_key), 1);
    std::vector<std::string> lines;
    engine::read_recorder(e, "ui", lines);
    // The hint covers the whole screen, but its images are not raycast targets, so the tap that
    // hides it also reaches the fire button.
    EXPECT_NE(std::find(lines.begin(), lines.end(), "click Canvas/Fire"), lines.end());

    // Seen once: a later load keeps it hidden.
    load(hint_scene);
    EXPECT_FALSE(obj("Canvas/Hint").active_self());
}

} // namespace
