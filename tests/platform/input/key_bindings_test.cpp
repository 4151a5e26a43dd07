/*
 * Checks how physical keys and pad buttons become the keys that game code reads. KeyBindings is
 * tested by itself first: binding swaps or refuses, and translate() turns a device key into the
 * key its action is read by. Input is then driven without an Engine: presses go in through its
 * setters, and begin_frame() must run before the key queries show them. Capture holds presses back
 * from those queries, and LookSettings scales the look movement of each device before it is read
 * as an axis.
 */
#include <gtest/gtest.h>

#include "platform/input/input.h"
#include "platform/input/key_bindings.h"

namespace engine {
namespace {

TEST(KeyBindings, AKeyTakenFromAnotherActionSwapsAndReservedKeysAreRefused) {
    KeyBindings b;
    // J belongs to no action by default, so nothing has to be swapped and Jump's old key is simply
    // freed.
    BindResult r = b.bind_key(Action::Jump, KeyCode::J);
    EXPECT_TRUE(r.bound);
    EXPECT_FALSE(r.swapped_with);
    EXPECT_EQ(r.message, "Jump is on J");

    // The other action receives the key Jump has at this moment, which is J, not Jump's default.
    // No key ends up on two actions and no action is left without one.
    r = b.bind_key(Action::Jump, KeyCode::W);
    EXPECT_TRUE(r.bound);
    ASSERT_TRUE(r.swapped_with);
    EXPECT_EQ(*r.swapped_with, Action::MoveForward);
    EXPECT_EQ(b.key(Action::Jump), KeyCode::W);
    EXPECT_EQ(b.key(Action::MoveForward), KeyCode::J);
    EXPECT_EQ(r.message, "Jump is on W; Move forward moved to J");
    EXPECT_TRUE(b.valid());

    for (KeyCode k : {KeyCode::Escape, KeyCode::Alpha1, KeyCode::None, static_cast<KeyCode>(200)}) {
        // A refused bind must leave the whole set unchanged, so it is compared with a copy taken
        // just before.
        const KeyBindings before = b;
        r = b.bind_key(Action::Fire, k);
        EXPECT_FALSE(r.bound) << static_cast<int>(k);
        EXPECT_TRUE(r.message.starts_with("Fire not changed: ")) << r.message;
        EXPECT_EQ(b, before);
    }

    // Pads: the same swap; Start and the d-pad stay fixed; walking is the stick's.
    r = b.bind_pad(Action::Reload, PadButton::A);
    // Stops the test here if there was no swap, as the next line dereferences the optional. Reload
    // gives up X for A, so Jump moves to X.
    ASSERT_TRUE(r.swapped_with);
    EXPECT_EQ(*r.swapped_with, Action::Jump);
    EXPECT_EQ(b.pad(Action::Jump), PadButton::X);
    EXPECT_EQ(r.message, "Reload is on A; Jump moved to X");
    EXPECT_FALSE(b.bind_pad(Action::Reload, PadButton::Start).bound);
    EXPECT_FALSE(b.bind_pad(Action::Reload, PadButton::DpadUp).bound);
    EXPECT_FALSE(b.bind_pad(Action::MoveForward, PadButton::Y).bound);
    EXPECT_TRUE(b.valid());
}

TEST(KeyBindings, DevicesAreTranslatedIntoTheKeysTheGameReads) {
    KeyBindings b;
    // The result of translate() is the action's default key. Game code can go on reading Space for
    // a jump whatever the player has bound.
    b.bind_key(Action::Jump, KeyCode::J);
    b.bind_key(Action::Fire, KeyCode::K);
    b.bind_pad(Action::Grenade, PadButton::LeftShoulder);
    // physical is the key pressed and read is what the game gets, with None for a key that no
    // longer does anything. Without None, Space would still jump after Jump had moved to J.
    struct Case {
        KeyCode physical, read;
    } cases[] = {
        {KeyCode::J, KeyCode::Space},       // bound
        {KeyCode::Space, KeyCode::None},    // its action moved away
        {KeyCode::K, KeyCode::Mouse0},
        {KeyCode::Mouse0, KeyCode::None},
        {KeyCode::W, KeyCode::W},           // untouched
        {KeyCode::Alpha3, KeyCode::Alpha3}, // not an action: passes through
        {KeyCode::LeftControl, KeyCode::LeftControl},
    };
    for (const Case& c : cases) EXPECT_EQ(b.translate(c.physical), c.read) << static_cast<int>(c.physical);
    // Pad buttons come out as keys as well, so one query covers both devices.
    EXPECT_EQ(b.translate(PadButton::LeftShoulder), KeyCode::G);
    EXPECT_EQ(b.translate(PadButton::RightShoulder), KeyCode::F) << "weapon pick-up took the grenade's button";
    EXPECT_EQ(b.translate(PadButton::Start), KeyCode::Escape);
    EXPECT_EQ(b.translate(PadButton::LeftStickUp), KeyCode::W);
}

TEST(KeyBindings, InputHoldsTheBoundKeyAndMovesAHeldKeyWhenBindingsChange) {
    Input in;
    KeyBindings b;
    b.bind_key(Action::Jump, KeyCode::J);
    in.set_bindings(b);
    in.set_key(KeyCode::J, true);
    // Presses set before this call become readable with it.
    in.begin_frame();
    EXPECT_TRUE(in.key_down(KeyCode::Space));
    EXPECT_TRUE(in.button(InputButton::Jump));
    EXPECT_FALSE(in.key(KeyCode::J));

    // J held while jump goes back to Space: Space lets go, J is J again.
    in.set_bindings(KeyBindings{});
    in.begin_frame();
    // The release is reported although no physical key was let go. Otherwise Space would stay down
    // after the rebinding, with J no longer able to release it.
    EXPECT_TRUE(in.key_up(KeyCode::Space));
    EXPECT_TRUE(in.key(KeyCode::J));
    in.set_key(KeyCode::J, false);
    in.begin_frame();
    EXPECT_FALSE(in.key(KeyCode::J));

    // Keyboard and pad on the same key: held until both let go.
    in.set_key(KeyCode::Space, true);
    // By default A is Jump, so it holds the same Space as the keyboard does. The key is released
    // when the last of its holders lets go.
    in.set_pad_button(PadButton::A, true);
    in.begin_frame();
    in.set_key(KeyCode::Space, false);
    in.begin_frame();
    EXPECT_TRUE(in.key(KeyCode::Space));
    in.set_pad_button(PadButton::A, false);
    in.begin_frame();
    EXPECT_FALSE(in.key(KeyCode::Space));
}

TEST(KeyBindings, CapturedPressesReachOnlyTheCaptureUntilReleased) {
    Input in;
    in.set_capture(true);
    in.set_key(KeyCode::G, true);
    in.tap_key(KeyCode::Escape);
    in.set_pad_button(PadButton::Y, true);
    in.begin_frame();
    // Captured keys are listed in the order they were pressed, a tap as well as a held key.
    EXPECT_EQ(in.captured_keys(), (std::vector<KeyCode>{KeyCode::G, KeyCode::Escape}));
    EXPECT_EQ(in.captured_pads(), std::vector<PadButton>{PadButton::Y});
    EXPECT_FALSE(in.key(KeyCode::G));
    EXPECT_FALSE(in.key(KeyCode::Escape));
    // This check is for the pad press, which would reach the game as a key.
    EXPECT_FALSE(in.key(KeyCode::Q));
    in.begin_frame();
    EXPECT_TRUE(in.captured_keys().empty()) << "each press is reported in one frame";

    // Still held after the capture ends: the game never sees that press.
    in.set_capture(false);
    in.begin_frame();
    EXPECT_FALSE(in.key(KeyCode::G));
    in.set_key(KeyCode::G, false);
    in.set_pad_button(PadButton::Y, false);
    in.begin_frame();
    // The game was never shown the press, so it is not shown the release either.
    EXPECT_FALSE(in.key_up(KeyCode::G));
    // The holding back ends with the release: a new press of the same key reaches the game.
    in.set_key(KeyCode::G, true);
    in.begin_frame();
    EXPECT_TRUE(in.key_down(KeyCode::G));
}

TEST(LookSettings, EachDeviceHasItsOwnFactorAndInversionFlipsUpAndDown) {
    Input in;
    LookSettings look;
    look.mouse = 2.f;
    look.pad = 0.5f;
    look.touch = 3.f;
    look.invert_y = true;
    in.set_look(look);
    in.add_mouse_delta(1.f, 1.f);
    in.add_pad_look({2.f, 0.f});
    in.begin_frame();
    // Mouse 1 * 2 plus pad 2 * 0.5 gives 3. Up and down has just the mouse's 1 * 2, turned
    // negative by the inversion.
    EXPECT_FLOAT_EQ(in.axis(InputAxis::MouseX), 2.f + 1.f);
    EXPECT_FLOAT_EQ(in.axis(InputAxis::MouseY), -2.f);
    // Counts at once, without another begin_frame(): 1 * 3 joins the mouse's 2, and the sum is
    // inverted to -5.
    in.add_control_delta({0.f, 1.f}); // touch look, during the frame
    EXPECT_FLOAT_EQ(in.axis(InputAxis::MouseY), -(2.f + 3.f));
    in.begin_frame();
    // The movement of the frame before is gone, so what remains is 0.25 times the mouse factor of
    // 2.
    in.set_axis(InputAxis::MouseX, 0.25f); // a held value counts as the mouse
    EXPECT_FLOAT_EQ(in.axis(InputAxis::MouseX), 0.5f);
}

} // namespace
} // namespace engine
