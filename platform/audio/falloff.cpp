/*
 * Pure gain arithmetic with no state: one function turns a distance into a falloff, the other
 * folds a falloff into a volume.
 */
#include "platform/audio/falloff.h"

#include <algorithm>

namespace engine {

float distance_falloff(AudioRolloff rolloff, float min_distance, float max_distance, float distance) {
    const float lo = std::max(min_distance, 0.01f);
    const float hi = std::max(max_distance, lo);
    if (!(distance > lo)) return 1.f; // also catches NaN: better loud than lost
    if (rolloff == AudioRolloff::linear) {
        if (distance >= hi || hi <= lo) return 0.f;
        // With lo 2, hi 10 and distance 4 this gives 6 / 8 = 0.75.
        return (hi - distance) / (hi - lo);
    }
    return lo / std::min(distance, hi);
}

float heard_volume(float volume, float spatial_blend, float falloff) {
    const float v = std::clamp(volume, 0.f, 1.f);
    const float b = std::clamp(spatial_blend, 0.f, 1.f);
    const float f = std::clamp(falloff, 0.f, 1.f);
    // Volume 0.8, blend 0.5 and falloff 0.5 give 0.8 * 0.75 = 0.6.
    return std::clamp(v * ((1.f - b) + b * f), 0.f, 1.f);
}

} // namespace engine
