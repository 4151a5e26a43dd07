/*
 * Checks that a control dragged in the layout editor is saved and that its in-play copy takes up
 * the saved place. The two halves, Fire_Drag and Fire_Drop, meet only through the preferences: the
 * flag Customized1 and the floats FireX, FireY and FireZ. A test either drags with the simulated
 * pointer or writes those keys itself, runs frames, and then compares positions, keys and log
 * lines. The flag must be exactly "true" before a saved place is used, and a place out of range is
 * ignored.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

#include "controls/control_drag.h"
#include "controls/control_drop.h"
#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/ui_system.h"
#include "state/saved_keys.h"

namespace {

using engine::vec3;

// A customisation copy of the fire and jump controls and the in-play fire
// control, as the menu and gameplay scenes place them.
constexpr const char* scene = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "EditFire", "position": [100, 100, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
      {"type": "Fire_Drag", "Fire": "Canvas/EditFire"}]},
    {"name": "EditJump", "position": [400, 100, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
      {"type": "Jump_Drag", "Jump": "Canvas/EditJump"}]},
    {"name": "PlayFire", "position": [1100, 150, 0], "components": [
      {"type": "RectTransform", "width": 80, "height": 80}, {"type": "Image"},
      {"type": "Fire_Drop", "Fire": "Canvas/PlayFire"}]}
  ]}
]})";

// The preferences belong to the engine and outlive a scene, so a test may write keys before load()
// or load the scene again with the keys kept.
struct ControlLayout : ::testing::Test {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};

    // The frame after loading gives the restore its first chance to run before a test looks at
    // positions.
    void load() {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(scene, "layout test", &error)) << error;
        e.run_frames(1, 0.02f);
    }
    vec3 at(std::string_view path) { return e.find_path(path)->position(); }
    // The extra frame lets the in-play control read what the drag has just saved.
    void drag(std::string_view path, engine::vec2 to) {
        ASSERT_TRUE(e.system<engine::UiSystem>()->drag_object(*e.find_path(path), to, 3));
        e.run_frames(1, 0.02f);
    }
};

TEST_F(ControlLayout, UntouchedControlsStayWhereTheSceneHasThem) {
    load();
    e.run_frames(5, 0.02f);
    EXPECT_EQ(at("Canvas/EditFire"), (vec3{100, 100, 0}));
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{1100, 150, 0}));
    // Running the scene must not write the flag; only a drag does.
    EXPECT_FALSE(e.prefs().has_key("Customized1"));
}

TEST_F(ControlLayout, ADragSavesTheLastPointerAndPlayTakesItUpWithoutAReload) {
    load();
    drag("Canvas/EditFire", {300, 220});
    EXPECT_EQ(e.prefs().get_string("Customized1"), "true");
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireX"), 300.f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireY"), 220.f);
    EXPECT_FLOAT_EQ(e.prefs().get_float("FireZ"), 0.f);
    // The restore runs every frame: the in-play copy is there already.
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{300, 220, 0}));
    EXPECT_EQ(at("Canvas/EditFire"), (vec3{300, 220, 0}));
    // Another control's keys are never touched, and it stays put.
    EXPECT_FALSE(e.prefs().has_key("Customized6"));
    EXPECT_FALSE(e.prefs().has_key("JumpX"));
    EXPECT_EQ(at("Canvas/EditJump"), (vec3{400, 100, 0}));
    // The flag is logged when it is first seen, not every frame.
    e.run_frames(10, 0.02f);
    // Compares whole lines, so only a line that is exactly "true" counts, and one is expected for
    // the drag and the frames after it.
    EXPECT_EQ(std::count(e.log().lines().begin(), e.log().lines().end(), "true"), 1);
}

TEST_F(ControlLayout, OnlyTheExactFlagCounts) {
    for (const char* flag : {"True", "TRUE", "1", "true ", ""}) {
        e.prefs().set_string("Customized1", flag);
        // A saved x of 5 makes a wrongly accepted flag visible, because the control would leave x
        // = 1100.
        e.prefs().set_float("FireX", 5.f);
        load();
        EXPECT_EQ(at("Canvas/PlayFire"), (vec3{1100, 150, 0})) << "flag '" << flag << "'";
    }
}

TEST_F(ControlLayout, AMissingControlStopsTheRestoreAfterTheFlagWrite) {
    load();
    auto* edit = e.find_path("Canvas/EditFire")->get_component<Fire_Drag>();
    auto* play = e.find_path("Canvas/PlayFire")->get_component<Fire_Drop>();
    // Both references are cleared after loading, so the drag and the restore each run into the
    // missing object.
    edit->Fire = nullptr;
    play->Fire = nullptr;
    drag("Canvas/EditFire", {50, 60});
    // The drag step moved its own object and wrote the flag, then stopped.
    EXPECT_EQ(at("Canvas/EditFire"), (vec3{50, 60, 0}));
    EXPECT_EQ(e.prefs().get_string("Customized1"), "true");
    // The flag is present and FireX is not, which places the stop between those two writes.
    EXPECT_FALSE(e.prefs().has_key("FireX"));
    EXPECT_TRUE(e.log().contains("missing reference"));
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{1100, 150, 0}));
    // The restore stopped as well: its position array still holds zeros and the control has not
    // moved.
    EXPECT_EQ(play->ButtonPosition, (std::vector<float>{0, 0, 0}));
}

// Lines of the log that mention `text`.
int lines_with(engine::Engine& e, std::string_view text) {
    // A line counts once, however often the text occurs in it.
    return static_cast<int>(std::count_if(e.log().lines().begin(), e.log().lines().end(),
                                          [&](const std::string& l) { return l.find(text) != std::string::npos; }));
}

TEST_F(ControlLayout, AnUnusableSavedPlaceLeavesTheControlWhereTheSceneHasItWithOneLine) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    // 3.4e38 is close to the largest float, finite but useless as a place, and 65537 is the first
    // whole number past the accepted limit of 65536.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), inf, -inf, 3.4e38f, -3.4e38f, 65537.f};
    for (const char* key : {"FireX", "FireY"}) {
        for (float v : bad) {
            // One engine serves all twelve combinations, so the log is emptied to make the line
            // counts below belong to this one alone.
            e.log().clear();
            e.prefs().set_string("Customized1", "true");
            // A good place is written first and one axis is then spoiled. The other axis stays
            // valid, so a control that used only the good half would show up at 520 or 410.
            e.prefs().set_float("FireX", 520.f);
            e.prefs().set_float("FireY", 410.f);
            e.prefs().set_float("FireZ", 0.f);
            e.prefs().set_float(key, v);
            load();
            e.run_frames(5, 0.02f);
            const std::string what = std::string(key) + " = " + std::to_string(v);
            EXPECT_EQ(at("Canvas/PlayFire"), (vec3{1100, 150, 0})) << what;
            EXPECT_EQ(at("Canvas/EditFire"), (vec3{100, 100, 0})) << what;
            auto* play = e.find_path("Canvas/PlayFire")->get_component<Fire_Drop>();
            // Zeros here mean that not even the valid axis was copied.
            EXPECT_EQ(play->ButtonPosition, (std::vector<float>{0, 0, 0})) << what;
            // Both halves read the key every frame; it is named once.
            EXPECT_EQ(lines_with(e, "\"" + std::string(key) + "\""), 1) << what;
            // By now the scene has run six frames with two components reading the key, yet one
            // line is expected.
            EXPECT_EQ(lines_with(e, "using the scene's place"), 1) << what;
        }
    }
    // Off the screen but within reach of a finger past its edge: used as saved.
    e.prefs().set_float("FireX", -900.f);
    // 65536 itself is still accepted. The flag and FireZ = 0 remain from the last pass of the
    // loop.
    e.prefs().set_float("FireY", 65536.f);
    load();
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{-900, 65536, 0}));
}

// The drag has already moved both controls when the value goes bad, so going back relies on the
// scene's place having been kept apart from the current position.
TEST_F(ControlLayout, APlaceThatGoesBadMidPlayPutsTheControlBackAndADragMendsIt) {
    load();
    drag("Canvas/EditFire", {300, 220});
    ASSERT_EQ(at("Canvas/PlayFire"), (vec3{300, 220, 0}));
    e.prefs().set_float("FireY", std::numeric_limits<float>::quiet_NaN());
    e.run_frames(3, 0.02f);
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{1100, 150, 0}));
    EXPECT_EQ(at("Canvas/EditFire"), (vec3{100, 100, 0}));
    // Three frames saw the same bad value, but it is reported once.
    EXPECT_EQ(lines_with(e, "\"FireY\" holds nan"), 1);
    // Another bad value is another line; a drag saves a good place again.
    e.prefs().set_float("FireY", -1e30f);
    e.run_frames(3, 0.02f);
    // The count includes the line about nan, so the new value has added exactly one.
    EXPECT_EQ(lines_with(e, "\"FireY\" holds"), 2);
    drag("Canvas/EditFire", {640, 360});
    EXPECT_EQ(at("Canvas/PlayFire"), (vec3{640, 360, 0}));
    // The drag overwrote FireY with 360, so no third line appears.
    EXPECT_EQ(lines_with(e, "\"FireY\" holds"), 2);
}

} // namespace
