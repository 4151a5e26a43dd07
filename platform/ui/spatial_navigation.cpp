#include "platform/ui/spatial_navigation.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

namespace {
// Interval gap between [a0, a1] and [b0, b1]: 0 when they overlap.
float gap(float a0, float a1, float b0, float b1) { return std::max({0.f, b0 - a1, a0 - b1}); }
} // namespace

std::optional<std::size_t> nearest_in_direction(const ScreenRect& from, std::span<const ScreenRect> candidates,
                                                NavDirection direction) {
    const bool horizontal = direction == NavDirection::left || direction == NavDirection::right;
    // Screen y grows upwards, so "up" is +y.
    const float sign = direction == NavDirection::right || direction == NavDirection::up ? 1.f : -1.f;
    const int along = horizontal ? 0 : 1, across = horizontal ? 1 : 0;
    const vec2 fc = from.center();
    const vec2 fmax = from.max();
    std::optional<std::size_t> best;
    float best_score = std::numeric_limits<float>::infinity(), best_offset = best_score;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        const ScreenRect& c = candidates[i];
        const vec2 cc = c.center();
        const vec2 cmax = c.max();
        // Half a pixel keeps a rectangle level with the focus out of both directions.
        if ((cc[along] - fc[along]) * sign <= 0.5f) continue;
        const float primary = gap(from.min[along], fmax[along], c.min[along], cmax[along]);
        const float cross = gap(from.min[across], fmax[across], c.min[across], cmax[across]);
        const float score = primary + 2.f * cross;
        const float offset = std::abs(cc[across] - fc[across]);
        if (score < best_score || (score == best_score && offset < best_offset)) {
            best = i;
            best_score = score;
            best_offset = offset;
        }
    }
    return best;
}

} // namespace engine
