/*
 * Works out the shift for x and y separately, each from the rectangle's low edge, its size and the
 * screen side.
 */
#include "platform/ui/screen_clamp.h"

#include <cmath>

namespace engine {

namespace {
float shift_axis(float min, float size, float screen) {
    if (!(screen > 0.f)) return 0.f;
    if (!std::isfinite(min) || !std::isfinite(size)) return 0.f;
    if (size >= screen) return (screen - size) * 0.5f - min;
    if (min < 0.f) return -min;
    // From 90 with size 20 on 100: shift -10.
    if (min + size > screen) return screen - (min + size);
    return 0.f;
}
} // namespace

vec2 shift_onto_screen(const ScreenRect& r, vec2 screen) {
    return {shift_axis(r.min.x, r.size.x, screen.x), shift_axis(r.min.y, r.size.y, screen.y)};
}

} // namespace engine
