/*
 * Checks that a scene's touch controls are shown and take touches only in touch play. The same
 * scene, with its controls hidden at the start, runs once with the flag off and once with it on,
 * each time in a new engine.
 */
#include "packages/touch/touch_play_only.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"
#include "packages/touch/touch_input.h"

namespace engine {
namespace {

// The controls start hidden in the scene, as a keyboard scene keeps them.
const char* scene = R"({
  "name": "Arena",
  "objects": [
    { "name": "Touch", "components": [ { "type": "TouchPlayOnly", "controls": "Touch/Canvas" } ], "children": [
      { "name": "Canvas", "active": false, "components": [ { "type": "Canvas" } ], "children": [
        { "name": "Fire", "position": [1150, 150, 0], "components": [
          { "type": "RectTransform", "width": 120, "height": 120 }, { "type": "TouchButton", "key": "Fire1" } ] }
      ] }
    ] }
  ]
})";

TEST(TouchPlayOnly, ControlsShownAndWorkingOnlyInTouchPlay) {
    for (const bool touch_play : {false, true}) {
        SCOPED_TRACE(touch_play ? "touch play" : "keyboard play");
        Engine e;
        // Set before the scene loads, so that the component finds the flag in place when it
        // starts.
        e.system<TouchInputSystem>()->touch_play = touch_play;
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(scene, "arena", &error)) << error;
        e.step(0.02f);
        EXPECT_EQ(e.find_path("Touch/Canvas")->active_self(), touch_play);

        // The finger lands on the centre of the fire button. In keyboard play the same touch must
        // press nothing.
        e.input().set_touch(1, {1150, 150}, true);
        e.step(0.02f);
        EXPECT_EQ(e.input().button(InputButton::Fire1), touch_play);
    }
}

} // namespace
} // namespace engine
