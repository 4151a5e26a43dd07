// The size the window draws at, as a pure function: a drawable of any size
// (a window resized while running can be 32767 pixels a side, or report 0)
// is drawn within the cap, keeping its shape.
#include <gtest/gtest.h>

#include <climits>

#include "platform/window/window.h"

namespace engine {
namespace {

TEST(DrawSize, AnySizeIsDrawnWithinTheCapKeepingItsShape) {
    struct Case {
        int w, h, max_side;
        DrawSize want;
    };
    const Case cases[] = {
        {1280, 720, max_window_side, {1280, 720, false}},
        {16384, 16384, max_window_side, {16384, 16384, false}},
        {32767, 32767, max_window_side, {16384, 16384, true}},
        {32767, 400, max_window_side, {16384, 200, true}},
        {400, 32767, max_window_side, {200, 16384, true}},
        {16385, 1, max_window_side, {16384, 1, true}},
        {INT_MAX, INT_MAX, max_window_side, {16384, 16384, true}},
        {0, 0, max_window_side, {1, 1, false}},
        {-5, 720, max_window_side, {1, 720, false}},
        {10000, 5000, 8192, {8192, 4096, true}}, // a driver with smaller images
        {100, 100, 0, {1, 1, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " within " << c.max_side);
        const DrawSize got = fit_draw_size(c.w, c.h, c.max_side);
        EXPECT_EQ(got.width, c.want.width);
        EXPECT_EQ(got.height, c.want.height);
        EXPECT_EQ(got.capped, c.want.capped);
    }
}

} // namespace
} // namespace engine
