/*
 * Drives keyboard, pad and pointer input through a real engine and checks which button holds the
 * focus, which clicks result and which keys are left for the game. The fixture loads one
 * menu-and-dialog scene for each test; its helpers inject input and step the engine, because the
 * interface reacts during a step. Results are read back from the UI system's focus and from the
 * "ui" recorder. The clicks add up over a test, so the expected counts are running totals.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/core/recorders.h"
#include "platform/scene/scene_manager.h"
#include "platform/ui/button.h"
#include "platform/ui/ui_system.h"

namespace {

using namespace engine;

// A menu of two buttons side by side, and a dialog over it (smaller than the
// screen, so the menu's buttons stay uncovered) with OK and Close; the
// dialog's way back is Close.
constexpr const char* layout = R"({"objects": [
  {"name": "Canvas", "components": [{"type": "Canvas"}], "children": [
    {"name": "Menu", "position": [400, 300, 0], "components": [{"type": "RectTransform", "width": 800, "height": 600}], "children": [
      {"name": "A", "position": [-200, 200, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "B", "position": [0, 200, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "Locked", "position": [200, 200, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button", "interactable": false}]}
    ]},
    {"name": "Dialog", "active": false, "position": [400, 100, 0], "components": [
      {"type": "RectTransform", "width": 400, "height": 150}, {"type": "Image"}, {"type": "UiBack", "button": "Canvas/Dialog/Close"}], "children": [
      {"name": "Ok", "position": [-100, 0, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]},
      {"name": "Close", "position": [100, 0, 0], "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "Button"}]}
    ]}
  ]}
]})";

class Focus : public ::testing::Test {
protected:
    // A fatal failure here makes gtest skip the test body, so no test runs with ui still null. The
    // closing step lets the interface process the loaded scene once before any input arrives.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(e.scenes().load_text_now(layout, "focus_test", &error)) << error;
        ui = e.system<UiSystem>();
        e.step(0.02f);
    }
    // One step per tap, so the key_down checks that follow a call see the state left by that same
    // frame.
    void key(KeyCode k) {
        e.input().tap_key(k);
        e.step(0.02f);
    }
    // Press and release get a step each. Without the release the button would stay held, and a
    // later call for it would not be a new press.
    void pad(PadButton b) {
        e.input().set_pad_button(b, true);
        e.step(0.02f);
        e.input().set_pad_button(b, false);
        e.step(0.02f);
    }
    // An empty string stands for no visible focus, so tests can compare paths without a null
    // check.
    std::string focused() const { return ui->focused_button() ? ui->focused_button()->game_object().path() : ""; }
    // Returns the click lines recorded so far, not those since the last call; other kinds of line
    // in the recorder are dropped.
    std::vector<std::string> clicks() {
        std::vector<std::string> all, out;
        read_recorder(e, "ui", all);
        std::copy_if(all.begin(), all.end(), std::back_inserter(out), [](const std::string& l) { return l.starts_with("click"); });
        return out;
    }
    // Keeps the order of the list, so comparing the result also checks the order in which the
    // buttons are offered.
    std::vector<std::string> names(const std::vector<Button*>& bs) {
        std::vector<std::string> out;
        for (Button* b : bs) out.push_back(b->game_object().name());
        return out;
    }

    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    // Points at a system owned by the engine above, so it is valid as long as e lives and is never
    // deleted here.
    UiSystem* ui = nullptr;
};

// A, B and Locked stand in a row at x -200, 0 and 200 within the menu. Two moves to the right from
// A therefore end on B, because Locked is not interactable.
TEST_F(Focus, ArrowsShowThenMoveAndReturnPressesThroughTheClickPath) {
    EXPECT_EQ(focused(), "") << "no focus until a key is used";
    key(KeyCode::Return);
    EXPECT_TRUE(clicks().empty()) << "the first press only shows where the focus is";
    EXPECT_EQ(focused(), "Canvas/Menu/A");
    key(KeyCode::RightArrow);
    EXPECT_EQ(focused(), "Canvas/Menu/B");
    key(KeyCode::RightArrow);
    EXPECT_EQ(focused(), "Canvas/Menu/B") << "a button that cannot be pressed is passed over";
    key(KeyCode::Return);
    EXPECT_EQ(clicks(), (std::vector<std::string>{"click Canvas/Menu/B"}));
    EXPECT_FALSE(e.input().key_down(KeyCode::Return)) << "the game does not see a key the menu took";
    // The D-pad and the left stick move it too; pad A presses.
    pad(PadButton::DpadLeft);
    EXPECT_EQ(focused(), "Canvas/Menu/A");
    pad(PadButton::LeftStickRight);
    EXPECT_EQ(focused(), "Canvas/Menu/B");
    pad(PadButton::A);
    EXPECT_EQ(clicks().size(), 2u);
    // A mouse move hides it; the next arrow shows it where it was.
    e.input().set_pointer({700, 500});
    // The pointer change takes effect on the focus in this step; reading it before would still
    // give B.
    e.step(0.02f);
    EXPECT_EQ(focused(), "");
    // B is left of Locked and right of A, so landing on B rather than A shows that this press
    // revealed the focus without moving it.
    key(KeyCode::LeftArrow);
    EXPECT_EQ(focused(), "Canvas/Menu/B");
}

TEST_F(Focus, OnlyTheTopmostPanelAndBackPressesItsWayBack) {
    // Locked is missing because it is not interactable, and the dialog's buttons because the
    // dialog is still inactive.
    EXPECT_EQ(names(ui->focusable_buttons()), (std::vector<std::string>{"A", "B"}));
    key(KeyCode::Escape);
    EXPECT_TRUE(clicks().empty()) << "no panel says what back is: Escape is left to the game";
    EXPECT_TRUE(e.input().key_down(KeyCode::Escape));
    // Puts a visible focus on the menu first, so that opening the dialog has one to take over.
    key(KeyCode::DownArrow);
    e.find_path("Canvas/Dialog")->set_active(true);
    e.step(0.02f);
    // The menu's buttons are still uncovered, but they are under the dialog.
    EXPECT_EQ(names(ui->focusable_buttons()), (std::vector<std::string>{"Ok", "Close"}));
    EXPECT_EQ(focused(), "Canvas/Dialog/Ok") << "a focus whose panel went under lands on the first button";
    // The menu's buttons are at y 300 + 200 = 500, well above the dialog's at 100, so a search by
    // position alone would find them.
    key(KeyCode::UpArrow);
    EXPECT_EQ(focused(), "Canvas/Dialog/Ok") << "nothing of the dialog above: the menu is out of reach";
    key(KeyCode::Escape);
    EXPECT_EQ(clicks(), (std::vector<std::string>{"click Canvas/Dialog/Close"}));
    EXPECT_FALSE(e.input().key_down(KeyCode::Escape)) << "Back took Escape: it does not also pause";
    pad(PadButton::B);
    // One click from Escape and one from B. Close has no action in this layout, so the dialog
    // stays open and can be backed out of repeatedly.
    EXPECT_EQ(clicks().size(), 2u);
    // Mouse players get Escape and B as well, with no focus shown.
    e.input().set_pointer({10, 10});
    e.step(0.02f);
    key(KeyCode::Escape);
    EXPECT_EQ(clicks().size(), 3u);
    EXPECT_EQ(focused(), "");
}

TEST_F(Focus, ARunningLevelKeepsTheArrowsAndTheRebindingScreenHearsThemAlone) {
    e.input().set_cursor_locked(true);
    key(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "") << "while the mouse looks round the arrows move the player";
    // After the step the tap may read as held or as just released; either one proves the key
    // reached the game.
    EXPECT_TRUE(e.input().key(KeyCode::DownArrow) || e.input().key_up(KeyCode::DownArrow));
    e.input().set_cursor_locked(false);
    e.input().set_capture(true);
    key(KeyCode::DownArrow);
    pad(PadButton::DpadDown);
    EXPECT_EQ(focused(), "") << "a key being bound is not a move";
    e.input().set_capture(false);
    // Landing on A, the first button, shows that the presses ignored above left no hidden focus
    // behind.
    key(KeyCode::DownArrow);
    EXPECT_EQ(focused(), "Canvas/Menu/A");
}

} // namespace
