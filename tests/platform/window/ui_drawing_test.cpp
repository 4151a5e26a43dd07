/*
 * Checks the screen-space UI by two routes: pixels read back from an offscreen window, and the
 * button found under a pointer position. The tests on the fixture load the same menu scene and
 * draw before they sample, since colours come from the last captured frame. Pointer state set on
 * the input is seen by the frame that the next draw runs. The last test builds its own engine and
 * window, so that the font path in the environment is already set when they start.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"
#include "tests/platform/window/window_fixture.h"

namespace engine {
namespace {

using testing::OffscreenWindow;
using testing::Rgb;

// Laid out for 1280 x 720; the fixture's window is a quarter of that each way.
const char* menu_scene = R"({
  "name": "Menu",
  "objects": [
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [
      { "name": "Play", "position": [640, 360, 0], "components": [
        { "type": "RectTransform", "width": 400, "height": 200 }, { "type": "Image", "color": [0.2, 0.8, 0.2, 1] },
        { "type": "Button" } ] },
      { "name": "Locked", "position": [200, 100, 0], "components": [
        { "type": "RectTransform", "width": 200, "height": 100 }, { "type": "Image", "color": [0.2, 0.8, 0.2, 1] },
        { "type": "Button", "interactable": false } ] },
      { "name": "Title", "position": [640, 640, 0], "components": [
        { "type": "RectTransform", "width": 1000, "height": 120 },
        { "type": "Text", "text": "WWWWWWWW", "fontSize": 100, "color": [1, 1, 1, 1], "alignment": 4 } ] }
    ] }
  ]
})";

using UiDrawing = OffscreenWindow;

TEST_F(UiDrawing, ButtonTintsFollowPressAndInteractable) {
    load(menu_scene);
    draw();
    const Rgb rest = at(0.5f, 0.5f);
    // The image's green of 0.8 is 204 out of 255, so 180 leaves a margin of 24.
    EXPECT_GT(rest.g, 180);
    // Disabled: greyed and see-through over the dark backdrop.
    const Rgb locked = at(200.f / 1280.f, 1.f - 100.f / 720.f);
    // Layout y counts up from the bottom but at() counts down from the top, so y 100 was sampled
    // at 1 - 100/720, about 0.86 of the height.
    EXPECT_LT(locked.g, rest.g / 2);

    // Held down on the button (the canvas scaler put it at the window's centre).
    engine().input().set_pointer({width / 2.f, height / 2.f});
    engine().input().set_pointer_held(true);
    draw();
    const Rgb held = at(0.5f, 0.5f);
    EXPECT_LT(held.g, rest.g - 30);
    EXPECT_GT(held.g, locked.g);

    // The pointer has not moved since the press, so the release lands on the same button and
    // completes a click, recorded under the object's path.
    engine().input().set_pointer_held(false);
    draw();
    EXPECT_EQ(engine().system<UiSystem>()->recorded().back(), "click Canvas/Play");
}

TEST_F(UiDrawing, LayoutScalesWithTheWindowAndHitTestingFollows) {
    load(menu_scene);
    draw();
    UiSystem& ui = *engine().system<UiSystem>();
    // 1280 x 720 layout on a 320 x 180 window: a quarter the size.
    Button* b = ui.button_at({width / 2.f, height / 2.f});
    ASSERT_TRUE(b);
    EXPECT_EQ(b->game_object().name(), "Play");
    EXPECT_EQ(ui.button_at({width / 2.f + 60.f, height / 2.f}), nullptr); // 400 / 4 = 100 wide: 50 each side
    EXPECT_TRUE(ui.button_at({width / 2.f + 45.f, height / 2.f}));
}

TEST_F(UiDrawing, TextsAreDrawnWithTheUiFont) {
    load(menu_scene);
    draw();
    // About 60 points along one row, 0.11 down the frame, where the title is centred. Gaps between
    // letter strokes stay dark, so a handful of bright hits is enough.
    int bright = 0;
    for (float x = 0.2f; x < 0.8f; x += 0.01f)
        if (at(x, 1.f - 640.f / 720.f).r > 200) ++bright;
    EXPECT_GT(bright, 5);
}

TEST(UiFont, MissingFontIsOneLineAndNothingElseBreaks) {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("FPS_FONT", "/nonexistent/font.ttf", 1);
    {
        // The window is declared after the engine and so goes first, and both are gone before the
        // variable is unset.
        Engine e;
        std::string error;
        auto w = Window::open(e, {}, error);
        ASSERT_TRUE(w) << error;
        ASSERT_TRUE(e.scenes().load_text_now(menu_scene, "menu", &error)) << error;
        // The menu holds a Text, so these frames have to cope with text while the requested font
        // is missing.
        e.run_frames(2, 1.f / 60.f);
        EXPECT_TRUE(e.log().contains("FPS_FONT names '/nonexistent/font.ttf', which is not a font file"));
    }
    unsetenv("FPS_FONT");
}

} // namespace
} // namespace engine
