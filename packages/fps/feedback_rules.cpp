/*
 * Computes the HUD's feedback values from the arguments alone, with no state kept between calls.
 */
#include "packages/fps/feedback_rules.h"

#include <cmath>

namespace fps::feedback {

float attacker_bearing(engine::vec3 attacker, engine::vec3 player, engine::vec3 view_forward) {
    const float dx = attacker.x - player.x, dz = attacker.z - player.z;
    const float fx = view_forward.x, fz = view_forward.z;
    if (dx * dx + dz * dz < 1e-8f || fx * fx + fz * fz < 1e-8f) return 0.f;
    // atan2 of (cross, dot) on the ground plane; right of +z is +x.
    const float cross = fz * dx - fx * dz;
    // Facing +z with the attacker one metre along +x, cross is 1 and dot is 0, which gives +90.
    const float dot = fx * dx + fz * dz;
    float deg = glm::degrees(std::atan2(cross, dot));
    // atan2 can return -180 when cross is negative zero; this folds it onto 180.
    if (deg <= -180.f) deg += 360.f;
    return deg;
}

Side side_of(float b) {
    if (b >= -45.f && b < 45.f) return Side::front;
    if (b >= 45.f && b < 135.f) return Side::right;
    if (b >= -135.f && b < -45.f) return Side::left;
    return Side::back;
}

float marker_alpha(float age, float seconds) {
    // The negated comparisons also turn a NaN age into 0.
    if (!(age >= 0.f) || !(age < seconds)) return 0.f;
    const float hold = seconds / 3.f;
    if (age <= hold) return 1.f;
    // For 3 seconds the hold is 1, so age 2 gives 1 - 1/2 = 0.5.
    return 1.f - (age - hold) / (seconds - hold);
}

float vignette_strength(int health, int full_health, float from) {
    if (full_health <= 0 || from <= 0.f) return 0.f;
    const float share = static_cast<float>(health) / static_cast<float>(full_health);
    if (share >= from) return 0.f;
    if (share <= 0.f) return 1.f;
    // Health 14 of 100 with `from` 0.35 gives 1 - 0.14/0.35 = 0.6.
    return 1.f - share / from;
}

float hurt_kick(float age, float seconds, float peak) {
    if (!(age >= 0.f) || !(age < seconds)) return 0.f;
    const float left = 1.f - age / seconds;
    // Halfway through, a quarter of the peak is left.
    return peak * left * left;
}

} // namespace fps::feedback
