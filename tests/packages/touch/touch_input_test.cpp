#include "packages/touch/touch_input.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace engine {
namespace {

// A pad bottom left, fire and jump bottom right, the look area over the right half.
const char* controls_scene = R"({
  "name": "Controls",
  "objects": [
    { "name": "Controls", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Look", "position": [960, 360, 0], "components": [
        { "type": "RectTransform", "width": 640, "height": 720 }, { "type": "TouchLook", "sensitivity": 0.5 } ] },
      { "name": "Pad", "position": [200, 200, 0], "components": [
        { "type": "RectTransform", "width": 200, "height": 200 }, { "type": "TouchPad" } ] },
      { "name": "Fire", "position": [1150, 150, 0], "components": [
        { "type": "RectTransform", "width": 120, "height": 120 }, { "type": "TouchButton", "key": "Fire1" } ] },
      { "name": "Jump", "position": [1000, 100, 0], "components": [
        { "type": "RectTransform", "width": 100, "height": 100 }, { "type": "TouchButton", "key": "space" } ] }
    ] }
  ]
})";

class TouchControls : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(controls_scene, "controls", &error)) << error;
    }
    void frame() { e.step(0.02f); }
    Input& in() { return e.input(); }
    Engine e;
};

TEST_F(TouchControls, TwoThumbsMoveLookAndFireAtOnce) {
    // Left thumb pushes the pad up and right; right thumb on fire.
    in().set_touch(1, {200, 200}, true);
    in().set_touch(2, {1150, 150}, true);
    frame();
    EXPECT_TRUE(in().button_down(InputButton::Fire1));
    EXPECT_TRUE(touch_key_down(e, KeyCode::Mouse0));
    EXPECT_FALSE(in().key(KeyCode::W)); // still on the pad's centre

    in().set_touch(1, {260, 270}, true);
    in().set_touch(3, {800, 400}, true); // a third finger on the look area
    frame();
    EXPECT_TRUE(in().key(KeyCode::W));
    EXPECT_TRUE(in().key(KeyCode::D));
    EXPECT_FALSE(in().key(KeyCode::A));
    EXPECT_TRUE(in().button(InputButton::Fire1));
    EXPECT_FALSE(in().button_down(InputButton::Fire1)); // pressed once only

    in().set_touch(3, {820, 390}, true);
    frame();
    EXPECT_FLOAT_EQ(in().axis(InputAxis::MouseX), 10.f);
    EXPECT_FLOAT_EQ(in().axis(InputAxis::MouseY), -5.f);
    EXPECT_TRUE(in().key(KeyCode::W)); // the pad finger is still down

    in().set_touch(2, {1150, 150}, false);
    in().set_touch(1, {260, 270}, false);
    frame();
    EXPECT_TRUE(in().button_up(InputButton::Fire1));
    EXPECT_TRUE(in().key_up(KeyCode::W));
    EXPECT_FALSE(in().key(KeyCode::D));
    frame();
    EXPECT_FLOAT_EQ(in().axis(InputAxis::MouseX), 0.f);
}

TEST_F(TouchControls, ControlsAndKeyboardHoldTheSameKeyTogether) {
    in().set_key(KeyCode::Space, true);
    frame();
    in().set_touch(1, {1000, 100}, true);
    frame();
    EXPECT_FALSE(in().key_down(KeyCode::Space)); // already held by the keyboard
    in().set_touch(1, {1000, 100}, false);
    frame();
    EXPECT_TRUE(in().key(KeyCode::Space)); // the keyboard still holds it
    EXPECT_FALSE(in().key_up(KeyCode::Space));
}

TEST_F(TouchControls, AFingerStaysWithItsControlAndATapBetweenFramesCounts) {
    // Down on the pad, slides over the fire button: still the pad's finger.
    in().set_touch(1, {200, 200}, true);
    frame();
    in().set_touch(1, {1150, 150}, true);
    frame();
    EXPECT_FALSE(in().button(InputButton::Fire1));
    EXPECT_TRUE(in().key(KeyCode::D));
    in().set_touch(1, {1150, 150}, false);
    frame();

    // Down and up before the frame latches: a press all the same.
    in().set_touch(5, {1000, 100}, true);
    in().set_touch(5, {1000, 100}, false);
    frame();
    EXPECT_TRUE(in().key_down(KeyCode::Space));
    frame();
    EXPECT_FALSE(in().key(KeyCode::Space));
}

TEST_F(TouchControls, SwitchedOffControlLetsGo) {
    in().set_touch(1, {1150, 150}, true);
    frame();
    ASSERT_TRUE(in().button(InputButton::Fire1));
    e.find("Controls/Fire")->set_active(false);
    frame();
    EXPECT_FALSE(in().button(InputButton::Fire1));
}

TEST(PadKeys, DirectionsPastTheDeadZone) {
    struct Case {
        vec2 offset;
        PadKeys keys;
    } cases[] = {
        {{0, 0}, {}},
        {{10, 10}, {}},                     // inside the dead zone
        {{0, 80}, {true, false, false, false}},
        {{-80, -80}, {false, true, true, false}},
        {{90, -5}, {false, false, false, true}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pad_keys(c.offset, {100, 100}, 0.25f), c.keys) << c.offset.x << "," << c.offset.y;
    EXPECT_EQ(pad_keys({50, 50}, {0, 0}, 0.25f), PadKeys{});
}

} // namespace
} // namespace engine
