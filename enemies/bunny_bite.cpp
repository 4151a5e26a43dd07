/*
 * Turns frame time into whole bites and applies them to health, keeping no state.
 */
#include "enemies/bunny_bite.h"

#include <algorithm>
#include <cmath>

#include "platform/core/saturating.h"

BiteStep bite_step(float clock, float seconds, float interval) {
    // The negated test also turns away a NaN interval.
    if (!(interval > 0.f) || !std::isfinite(interval)) return {};
    // Clock 1.9 plus 0.2 s at interval 2 gives one bite and carries about 0.1.
    const float t = clock + (seconds > 0.f ? seconds : 0.f);
    if (!std::isfinite(t)) return {};
    const float whole = std::floor(t / interval);
    // Rounding can leave a hair outside [0, interval); the next frame needs none of it.
    const float left = std::clamp(t - whole * interval, 0.f, interval);
    return {left < interval ? left : 0.f, engine::saturating_int(whole)};
}

int bitten_health(int health, int damage, int bites) {
    if (damage <= 0 || bites <= 0 || health <= 0) return health;
    return std::max(0, engine::saturating_sub(health, engine::saturating_mul(damage, bites)));
}
