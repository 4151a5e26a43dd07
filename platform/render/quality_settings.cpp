#include "platform/render/quality_settings.h"

#include <algorithm>

#include <fmt/format.h>

#include "platform/core/log.h"

namespace engine {

const std::array<QualityLevel, QualitySettings::level_count>& QualitySettings::table() {
    // Phones run the lower rows; the top rows assume a desktop GPU.
    static const std::array<QualityLevel, level_count> rows{{
        //  name         shadow m  map   mip  AA  lights  lod   soft   res   soft shadows  small
        {"Very Low", 0.f, 0, 2, 0, 0, 0.3f, false, 0.5f, false, 0.004f},
        {"Low", 20.f, 512, 1, 0, 1, 0.4f, false, 0.7f, false, 0.003f},
        {"Medium", 40.f, 1024, 0, 0, 2, 0.7f, false, 0.85f, false, 0.002f},
        {"High", 70.f, 1024, 0, 0, 3, 1.0f, true, 1.f, false, 0.002f},
        {"Very High", 100.f, 2048, 0, 4, 4, 1.5f, true, 1.f, true, 0.f},
        {"Ultra", 150.f, 4096, 0, 8, 6, 2.0f, true, 1.f, true, 0.f},
    }};
    return rows;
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
    if (apply_expensive_changes) ++expensive_applies_;
    return level_;
}

} // namespace engine
