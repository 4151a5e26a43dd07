/*
 * Runs the settings page and the on-screen control styling inside a small engine loaded from an
 * inline scene. Input is fed through the engine's input system, frames are stepped by hand, and
 * the outcome is read from the page's texts, the stored preferences and the scene objects. The
 * steps inside a test build on one another, since a binding made early is still in force later in
 * the same test.
 */
#include <gtest/gtest.h>

#include "controls/player_settings_page.h"
#include "platform/engine/engine.h"
#include "platform/input/player_settings.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/image.h"
#include "platform/ui/text.h"

namespace {

// A page with the texts it fills and one on-screen control.
constexpr const char* page_scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Fire", "position": [100, 100, 0], "scale": [2, 2, 1], "components": [
      {"type": "RectTransform"}, {"type": "Image", "color": [1, 1, 1, 0.5]}], "children": [
      {"name": "Label", "components": [{"type": "RectTransform"}, {"type": "Text", "color": [1, 1, 1, 1]}]}]},
    {"name": "Page", "active": false, "children": [
      {"name": "Fov", "components": [{"type": "Text"}]},
      {"name": "JumpKey", "components": [{"type": "Text"}]},
      {"name": "JumpPad", "components": [{"type": "Text"}]},
      {"name": "Status", "components": [{"type": "Text"}]},
      {"name": "Listen", "active": false}]}]},
  {"name": "Manager", "components": [
    {"type": "PlayerSettingsPage", "page": "Canvas/Page",
     "valueTexts": [null, null, null, "Canvas/Page/Fov"],
     "keyTexts": [null, null, null, null, "Canvas/Page/JumpKey"], "padTexts": ["Canvas/Page/JumpPad"],
     "status": "Canvas/Page/Status", "listenPanel": "Canvas/Page/Listen"},
    {"type": "ControlAppearance", "controls": ["Canvas/Fire"]}]}
]})";

// Preferences live in memory, so the bindings one test stores cannot reach the next test.
struct PageTest : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    PlayerSettingsPage* page = nullptr;

    void SetUp() override {
        ASSERT_TRUE(e.scenes().load_text_now(page_scene, "page test"));
        // A frame passes before the page is opened and another after it, so the tests read texts
        // from a page that has already been through a frame.
        e.run_frames(1, 0.02f);
        page = e.find("Manager")->get_component<PlayerSettingsPage>();
        page->Open();
        e.run_frames(1, 0.02f);
    }
    // The path must lead to an existing object with a Text, as neither lookup is checked for null.
    std::string text(const char* path) { return e.find_path(path)->get_component<engine::Text>()->text; }
};

TEST_F(PageTest, APadButtonIsBoundWhileKeysOtherThanEscapeWait) {
    EXPECT_EQ(text("Canvas/Page/JumpPad"), "A");
    page->ListenPad(float(engine::Action::Jump));
    EXPECT_TRUE(e.find_path("Canvas/Page/Listen")->active_self());
    e.input().tap_key(engine::KeyCode::K); // not a pad button: ignored, and unseen by the game
    e.run_frames(1, 0.02f);
    EXPECT_FALSE(e.input().key_down(engine::KeyCode::K));
    EXPECT_EQ(page->listeningAction, int(engine::Action::Jump));

    // The button is never released here, so the second frame also shows that a held button does
    // not act as a jump once capture has ended.
    e.input().set_pad_button(engine::PadButton::LeftShoulder, true);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(page->listeningAction, -1);
    EXPECT_FALSE(e.input().capturing());
    EXPECT_FALSE(e.find_path("Canvas/Page/Listen")->active_self());
    EXPECT_EQ(e.prefs().get_string("PadBindJump"), "left shoulder");
    EXPECT_EQ(text("Canvas/Page/JumpPad"), "LEFT SHOULDER");
    // Bindings are swapped rather than shared: Jump was on A, so the action that loses the left
    // shoulder gets A in return.
    EXPECT_EQ(text("Canvas/Page/Status"), "Jump is on LEFT SHOULDER; Pick up weapon moved to A");
    EXPECT_EQ(e.prefs().get_string("PadBindPickUp"), "a");
    EXPECT_FALSE(e.input().key(engine::KeyCode::Space)) << "the press that bound it is not a jump";

    // Start cancels a pad rebinding; nothing changes.
    page->ListenPad(float(engine::Action::Jump));
    e.input().set_pad_button(engine::PadButton::Start, true);
    e.run_frames(2, 0.02f);
    EXPECT_EQ(page->listeningAction, -1);
    EXPECT_EQ(text("Canvas/Page/Status"), "Nothing changed");
    EXPECT_EQ(e.prefs().get_string("PadBindJump"), "left shoulder");
    // The press that cancels must not also reach the game as Escape.
    EXPECT_FALSE(e.input().key(engine::KeyCode::Escape));
}

TEST_F(PageTest, ControlsTakeOpacityAndSizeOnTopOfTheSceneAndFollowChanges) {
    engine::GameObject& fire = *e.find_path("Canvas/Fire");
    auto& s = engine::player_settings(e);
    s.set(engine::FloatSetting::ControlSize, 1.5f);
    s.set(engine::FloatSetting::ControlOpacity, 0.5f);
    e.run_frames(1, 0.02f);
    // Settings multiply the scene's own values: scale 2 x 1.5 = 3 and depth 1 x 1.5 = 1.5, image
    // alpha 0.5 x 0.5 = 0.25, and the child label's alpha 1 x 0.5 = 0.5.
    EXPECT_FLOAT_EQ(fire.local_scale().x, 3.f);
    EXPECT_FLOAT_EQ(fire.local_scale().z, 1.5f);
    EXPECT_FLOAT_EQ(fire.get_component<engine::Image>()->color.w, 0.25f);
    EXPECT_FLOAT_EQ(e.find_path("Canvas/Fire/Label")->get_component<engine::Text>()->color.w, 0.5f);
    s.set(engine::FloatSetting::ControlSize, 1.f);
    s.set(engine::FloatSetting::ControlOpacity, 1.f);
    e.run_frames(1, 0.02f);
    EXPECT_FLOAT_EQ(fire.local_scale().x, 2.f) << "back to the scene's own, not compounded";
    EXPECT_FLOAT_EQ(fire.get_component<engine::Image>()->color.w, 0.5f);
    EXPECT_EQ(text("Canvas/Page/Fov"), "65");
}

} // namespace
