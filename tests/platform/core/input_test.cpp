// Input latching: what a frame sees, in every physics step and frame hook.
#include <gtest/gtest.h>

#include "platform/core/core_probe.h"

namespace core_test {
namespace {

using engine::InputAxis;
using engine::InputButton;
using engine::KeyCode;

// A single probe reads the space key in its physics and frame hooks and adds a line to a shared
// list, so the list shows both the order of hooks and what each saw.
struct InputFrames : ::testing::Test, EngineFixture {
    InputFrames() {
        Probe& p = probe(e.create_object("Reader"), "r");
        p.when_physics = [this](Probe& self) { seen.push_back(std::string("physics ") + state(self)); };
        p.when_frame = [this](Probe& self) { seen.push_back(std::string("frame ") + state(self)); };
    }
    // d = down this frame, h = held, u = up this frame, - = none.
    static std::string state(Probe& self) {
        // Reads through the component's own accessor, as a component in a scene would.
        const engine::Input& in = self.input();
        std::string s;
        s += in.key_down(KeyCode::Space) ? 'd' : '-';
        s += in.key(KeyCode::Space) ? 'h' : '-';
        s += in.key_up(KeyCode::Space) ? 'u' : '-';
        return s;
    }
    // Returns the lines of one frame only. The default of 0.06 s covers three physics steps of
    // 0.02 s.
    std::vector<std::string> frame(float seconds = 0.06f) {
        seen.clear();
        e.step(seconds);
        return seen;
    }
    std::vector<std::string> seen;
};

TEST_F(InputFrames, PressedThisFrameHoldsInEveryPhysicsStepAndFrameHookOfThatFrame) {
    // An idle frame goes first; its lines are dropped by the next call to frame().
    e.step(0.02f);
    e.input().set_key(KeyCode::Space, true);
    // 0.06 s: three physics steps, every one sees the press.
    EXPECT_EQ(frame(), (std::vector<std::string>{"physics dh-", "physics dh-", "physics dh-", "frame dh-"}));
    // The key is still held, but the press belongs to the previous frame, so only the middle flag
    // remains.
    EXPECT_EQ(frame(), (std::vector<std::string>{"physics -h-", "physics -h-", "physics -h-", "frame -h-"}));
    e.input().set_key(KeyCode::Space, false);
    // In the release frame the key is already not held, and the up flag lasts for that frame
    // alone.
    EXPECT_EQ(frame(0.02f), (std::vector<std::string>{"physics --u", "frame --u"}));
    EXPECT_EQ(frame(0.02f), (std::vector<std::string>{"physics ---", "frame ---"}));
}

TEST_F(InputFrames, TapIsDownForOneFrameAndUpTheNext) {
    // One call stands for press and release. The release is put off to the next frame, so even a
    // tap between frames is seen as down.
    e.input().tap_key(KeyCode::Space);
    EXPECT_EQ(frame(0.04f), (std::vector<std::string>{"physics dh-", "physics dh-", "frame dh-"}));
    EXPECT_EQ(frame(0.02f), (std::vector<std::string>{"physics --u", "frame --u"}));
    EXPECT_EQ(frame(0.02f), (std::vector<std::string>{"physics ---", "frame ---"}));
}

TEST_F(InputFrames, PressSeenByFrameHooksEvenWithoutAPhysicsStep) {
    e.input().set_key(KeyCode::Space, true);
    // A frame of 0.01 s is too short for a physics step, so only the frame hook sees the press.
    // The second frame completes 0.02 s and runs a step, but by then the key is merely held.
    EXPECT_EQ(frame(0.01f), (std::vector<std::string>{"frame dh-"}));
    EXPECT_EQ(frame(0.01f), (std::vector<std::string>{"physics -h-", "frame -h-"}));
}

// Takes each button through press, hold and release with each of its keys. Jump has one key, so
// Space is listed twice to fit the table.
TEST(Input, NamedButtonsAndTheirKeys) {
    struct Case {
        InputButton button;
        KeyCode first, second;
    };
    const Case cases[] = {{InputButton::Fire1, KeyCode::Mouse0, KeyCode::LeftControl},
                          {InputButton::Fire2, KeyCode::Mouse1, KeyCode::LeftAlt},
                          {InputButton::Fire3, KeyCode::Mouse2, KeyCode::LeftShift},
                          {InputButton::Jump, KeyCode::Space, KeyCode::Space}};
    for (const Case& c : cases)
        for (KeyCode k : {c.first, c.second}) {
            // A new input object per key, so state left by the previous key cannot make a check
            // pass.
            engine::Input in;
            in.set_key(k, true);
            // Changes become visible at begin_frame, which must follow each set_key before the
            // state is read.
            in.begin_frame();
            EXPECT_TRUE(in.button(c.button));
            EXPECT_TRUE(in.button_down(c.button));
            // A second frame without changes ends the down flag and leaves the button held.
            in.begin_frame();
            EXPECT_TRUE(in.button(c.button));
            EXPECT_FALSE(in.button_down(c.button));
            in.set_key(k, false);
            in.begin_frame();
            EXPECT_FALSE(in.button(c.button));
            EXPECT_TRUE(in.button_up(c.button));
        }
    engine::Input in;
    // A button can also be set directly, without a key, and must not affect the others.
    in.set_button(InputButton::Fire2, true);
    in.begin_frame();
    EXPECT_TRUE(in.button(InputButton::Fire2));
    EXPECT_FALSE(in.button(InputButton::Fire1));
    EXPECT_EQ(engine::input_button_from_name("Fire1"), InputButton::Fire1);
    EXPECT_EQ(engine::input_button_from_name("Fire2"), InputButton::Fire2);
    // Button names are case-sensitive, so the lower-case form is unknown. A letter key is found by
    // its lower-case name, and a bare number is not accepted as a key name.
    EXPECT_EQ(engine::input_button_from_name("fire1"), std::nullopt);
    EXPECT_EQ(engine::input_axis_from_name("Mouse X"), InputAxis::MouseX);
    EXPECT_EQ(engine::key_code_from_name("Left Shift"), KeyCode::LeftShift);
    EXPECT_EQ(engine::key_code_from_name("w"), KeyCode::W);
    EXPECT_EQ(engine::key_code_from_name("999"), std::nullopt);
}

TEST(Input, Axes) {
    engine::Input in;
    // One axis is driven by a letter and the other by an arrow key, showing that both kinds count.
    in.set_key(KeyCode::D, true);
    in.set_key(KeyCode::UpArrow, true);
    in.set_axis(InputAxis::MouseX, 0.5f);
    // The mouse movement is added to the axis value set above: 0.5 + 2 = 2.5.
    in.add_mouse_delta(2.f, -1.f);
    in.begin_frame();
    EXPECT_EQ(in.axis(InputAxis::Horizontal), 1.f);
    EXPECT_EQ(in.axis(InputAxis::Vertical), 1.f);
    EXPECT_EQ(in.axis(InputAxis::MouseX), 2.5f);
    EXPECT_EQ(in.axis(InputAxis::MouseY), -1.f);
    in.set_key(KeyCode::A, true); // both ways cancel
    // Swapping the up arrow for S turns the vertical axis from 1 to -1.
    in.set_key(KeyCode::UpArrow, false);
    in.set_key(KeyCode::S, true);
    in.begin_frame();
    EXPECT_EQ(in.axis(InputAxis::Horizontal), 0.f);
    EXPECT_EQ(in.axis(InputAxis::Vertical), -1.f);
    // The delta was for one frame; the held value stays.
    EXPECT_EQ(in.axis(InputAxis::MouseX), 0.5f);
    EXPECT_EQ(in.axis(InputAxis::MouseY), 0.f);
    // Also clears the axis value that was set by hand, which had outlasted the previous frame.
    in.release_all();
    in.begin_frame();
    EXPECT_EQ(in.axis(InputAxis::Horizontal), 0.f);
    EXPECT_EQ(in.axis(InputAxis::MouseX), 0.f);
}

TEST(Input, OutOfRangeKeyCodesAreHarmless) {
    engine::Input in;
    in.set_key(static_cast<KeyCode>(100000), true);
    in.set_key(static_cast<KeyCode>(-5), true);
    // The key count is the first value past the valid codes, so it tests the exact edge, after one
    // value far above and one below zero.
    in.tap_key(static_cast<KeyCode>(engine::key_code_count));
    in.begin_frame();
    // Codes out of range must not show up as a press of a real key.
    EXPECT_FALSE(in.key(KeyCode::Space));
    EXPECT_FALSE(in.key_down(KeyCode::Mouse2));
}

} // namespace
} // namespace core_test
