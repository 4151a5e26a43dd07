#include <gtest/gtest.h>

#include "platform/input/input.h"

namespace engine {
namespace {

// A real click or key tap can go down and up between two frames; the game
// must still see it, once.
TEST(QuickPress, PressAndReleaseBetweenFramesAreSeenOnce) {
    Input in;
    in.set_key(KeyCode::Space, true);
    in.set_key(KeyCode::Space, false);
    in.set_pointer_held(true);
    in.set_pointer_held(false);
    in.begin_frame();
    EXPECT_TRUE(in.key_down(KeyCode::Space));
    EXPECT_TRUE(in.pointer_down());
    in.begin_frame();
    EXPECT_TRUE(in.key_up(KeyCode::Space));
    EXPECT_TRUE(in.pointer_up());
    EXPECT_FALSE(in.key(KeyCode::Space));
    in.begin_frame();
    EXPECT_FALSE(in.key_up(KeyCode::Space));
    EXPECT_FALSE(in.pointer_held());

    // Held across frames, then released: released in the next frame as usual.
    in.set_key(KeyCode::W, true);
    in.begin_frame();
    in.set_key(KeyCode::W, false);
    in.begin_frame();
    EXPECT_TRUE(in.key_up(KeyCode::W));
    // Down, up and down again before a frame: simply held.
    in.set_key(KeyCode::A, true);
    in.set_key(KeyCode::A, false);
    in.set_key(KeyCode::A, true);
    in.begin_frame();
    in.begin_frame();
    EXPECT_TRUE(in.key(KeyCode::A));
}

} // namespace
} // namespace engine
