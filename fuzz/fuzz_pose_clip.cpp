// Pose clip files (assets/animations/*.json): any bytes give a clip or one
// clear error, and a clip that loads samples at any time without trouble.
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/animation/pose_clip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto clip = engine::parse_pose_clip(std::string(reinterpret_cast<const char*>(data), size), "fuzz.json", error);
    if (!clip) return 0;
    const float times[] = {-1.f, 0.f, 0.37f, 1.f, 2.5f, 1e9f, std::numeric_limits<float>::quiet_NaN()};
    for (float nt : times) {
        const float at = clip->seconds_at(nt);
        for (const engine::PoseTrack& t : clip->tracks) {
            (void)t.rotation_at(at);
            (void)t.move_at(at);
        }
    }
    return 0;
}
