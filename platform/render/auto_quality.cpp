#include "platform/render/auto_quality.h"

#include <algorithm>

namespace engine {

int AutoQuality::pick(int level, float median_ms) {
    const float over = median_ms / budget_ms;
    // A little over the budget is kept (vsync and the odd slow frame); each
    // level down roughly halves what the level above it costs to draw.
    const int steps = over <= 1.25f ? 0 : over <= 1.9f ? 1 : over <= 3.f ? 2 : 3;
    return std::max(0, level - steps);
}

bool AutoQuality::add_frame(float ms) {
    if (done_) return true;
    // A stalled frame (a window dragged, a breakpoint) counts as long, not as forever.
    ms = std::clamp(ms, 0.f, 1000.f);
    seen_ms_ += ms;
    if (seen_ms_ <= skip_seconds * 1000.f) return false;
    frames_.push_back(ms);
    if (seen_ms_ < (skip_seconds + measure_seconds) * 1000.f) return false;
    auto mid = frames_.begin() + static_cast<std::ptrdiff_t>(frames_.size() / 2);
    std::nth_element(frames_.begin(), mid, frames_.end());
    median_ = *mid;
    picked_ = pick(level_, median_);
    done_ = true;
    frames_ = {};
    return true;
}

} // namespace engine
