#include "platform/ui/canvas_scaler.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(CanvasScaler, ScalesWithHeightAndCentresTheLayout) {
    struct Case {
        vec2 screen, reference;
        float scale;
        vec2 offset;
    } cases[] = {
        {{1280, 720}, {0, 0}, 1.f, {0, 0}},
        {{3840, 2160}, {0, 0}, 3.f, {0, 0}},       // 4K
        {{2340, 1080}, {0, 0}, 1.5f, {210, 0}},    // a wide phone: extra width both sides
        {{720, 1280}, {0, 0}, 0.5625f, {0, 437.5f}}, // held upright: fitted by width
        {{800, 600}, {800, 600}, 1.f, {0, 0}},     // the canvas's own reference
        {{0, 0}, {0, 0}, 1.f, {0, 0}},             // minimised: left alone
    };
    for (const Case& c : cases) {
        const CanvasFit f = fit_canvas(c.screen, c.reference);
        EXPECT_FLOAT_EQ(f.scale, c.scale) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(f.offset.x, c.offset.x) << c.screen.x << "x" << c.screen.y;
        EXPECT_FLOAT_EQ(f.offset.y, c.offset.y) << c.screen.x << "x" << c.screen.y;
    }
}

} // namespace
} // namespace engine
