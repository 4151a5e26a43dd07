#pragma once
// The one engine random source. Integer ranges exclude the upper end, float
// ranges include both ends; seeding makes a run repeatable.
#include <cstdint>
#include <random>

#include "platform/core/math.h"

namespace engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 5489u) : gen_(seed) {}
    void seed(std::uint64_t s) { gen_.seed(s); }

    // [lo, hi); returns lo when hi <= lo.
    int range(int lo, int hi);
    // [lo, hi], either order.
    float range(float lo, float hi);
    // [0, 1]
    float value();
    vec3 inside_unit_sphere();
    vec3 on_unit_sphere();

    // The mappings behind value() and range(float), exposed so their ends
    // can be checked. The top 24 bits of `bits` as [0, 1], both ends exact.
    static float unit_from_bits(std::uint64_t bits);
    // `t` in [0, 1] to [lo, hi]: exactly lo at 0, exactly hi at 1, never outside.
    static float map_unit(float lo, float hi, float t);

private:
    std::mt19937_64 gen_;
};

} // namespace engine
