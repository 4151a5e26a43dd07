#include "platform/core/random.h"

#include <algorithm>
#include <cmath>

namespace engine {

int Random::range(int lo, int hi) {
    if (hi <= lo) return lo;
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(hi) - lo);
    // Rejection keeps every value equally likely.
    const std::uint64_t limit = UINT64_MAX - UINT64_MAX % span;
    std::uint64_t r;
    do r = gen_();
    while (r >= limit);
    return static_cast<int>(lo + static_cast<std::int64_t>(r % span));
}

float Random::unit_from_bits(std::uint64_t bits) {
    // 24 random bits over 2^24 - 1 reach both 0 and 1 exactly.
    return static_cast<float>(bits >> 40) / static_cast<float>((1u << 24) - 1);
}

float Random::map_unit(float lo, float hi, float t) {
    // lo + (hi - lo) * 1 can round past hi; pin the top end and clamp the rest.
    if (t >= 1.f) return hi;
    if (t <= 0.f) return lo;
    const float v = lo + (hi - lo) * t;
    return std::clamp(v, std::min(lo, hi), std::max(lo, hi));
}

float Random::value() { return unit_from_bits(gen_()); }

float Random::range(float lo, float hi) { return map_unit(lo, hi, value()); }

vec3 Random::on_unit_sphere() {
    for (;;) {
        vec3 v{range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f)};
        const float l2 = glm::dot(v, v);
        if (l2 > 1e-6f && l2 <= 1.f) return v / std::sqrt(l2);
    }
}

vec3 Random::inside_unit_sphere() {
    for (;;) {
        vec3 v{range(-1.f, 1.f), range(-1.f, 1.f), range(-1.f, 1.f)};
        if (glm::dot(v, v) <= 1.f) return v;
    }
}

} // namespace engine
