#include "platform/render/quality_settings.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace engine {

const std::array<QualityLevel, QualitySettings::level_count>& QualitySettings::table() {
    // Phones run the lower rows; the top rows assume a desktop GPU.
    static const std::array<QualityLevel, level_count> rows{{
        // name, shadow metres, map edge, mip bias, AA samples, lights, LOD bias, soft particles,
        // resolution scale, soft shadows, small-object cull, view pixel cap
        {"Very Low", 0.f, 0, 2, 0, 0, 0.3f, false, 0.5f, false, 0.004f, 640 * 360},
        {"Low", 20.f, 512, 1, 0, 1, 0.4f, false, 0.7f, false, 0.003f, 960 * 540},
        {"Medium", 40.f, 1024, 0, 0, 2, 0.7f, false, 0.85f, false, 0.002f, 1280 * 720},
        // What the game ships with: sized for a phone's GPU (no multisampling, a
        // 1024 map, one shadow tap; the drawn view at most 1600 x 900 pixels).
        {"High", 70.f, 1024, 0, 0, 3, 1.0f, true, 1.f, false, 0.002f, 1600 * 900},
        {"Very High", 100.f, 2048, 0, 4, 4, 1.5f, true, 1.f, true, 0.001f, 1920 * 1080},
        {"Ultra", 150.f, 4096, 0, 8, 6, 2.0f, true, 1.f, true, 0.f, 0},
    }};
    return rows;
}

float view_scale(const QualityLevel& level, int width, int height, bool cap) {
    float scale = std::clamp(level.resolution_scale, 0.05f, 1.f);
    const double pixels = static_cast<double>(std::max(width, 1)) * static_cast<double>(std::max(height, 1));
    if (cap && level.max_view_pixels > 0 && pixels * scale * scale > level.max_view_pixels)
        scale = static_cast<float>(std::sqrt(static_cast<double>(level.max_view_pixels) / pixels));
    return scale;
}

int shadow_map_edge(const QualityLevel& level, int view_height) {
    if (level.shadow_resolution <= 0) return 0;
    const long long wanted = static_cast<long long>(std::max(view_height, 1)) * 3 / 2;
    int edge = 256;
    while (edge < level.shadow_resolution && edge < wanted) edge *= 2;
    return std::min(edge, level.shadow_resolution);
}

const char* QualitySettings::level_name(int index) {
    return index >= 0 && index < level_count ? table()[static_cast<std::size_t>(index)].name : "";
}

int QualitySettings::set_level(int index, bool apply_expensive_changes) {
    const int clamped = std::clamp(index, 0, level_count - 1);
    if (clamped != index)
        log_.warning(fmt::format("quality level {} does not exist (0 to {}); using {} \"{}\"", index,
                                 level_count - 1, clamped, level_name(clamped)));
    level_ = clamped;
    chosen_ = true;
    if (apply_expensive_changes) ++expensive_applies_;
    return level_;
}

void QualitySettings::set_measured_level(int index) {
    if (!chosen_) level_ = std::clamp(index, 0, level_count - 1);
}

} // namespace engine
