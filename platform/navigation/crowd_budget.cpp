/*
 * Decides how much work a crowd agent gets in a frame: full or light step, shortcut turn, plan
 * quota and search range. No state is kept here, so the caller supplies frame, slot and the times
 * of the last plans.
 */
#include "platform/navigation/crowd_budget.h"

#include <algorithm>
#include <numeric>

namespace engine {

namespace {

// (frame + slot) % interval == 0, for a negative frame too.
bool on_turn(std::int64_t frame, int slot, int interval) {
    // An interval of 0 or less counts as 1, making every frame a turn and avoiding a modulo by
    // zero.
    const std::int64_t n = std::max(1, interval);
    return ((frame + slot) % n + n) % n == 0;
}

} // namespace

CrowdStep crowd_step(bool has_focus, float distance, float near_distance, std::int64_t frame, int slot,
                     int distant_update_interval) {
    // Written negated so that a NaN distance gives the full step.
    if (!has_focus || !(distance > near_distance)) return CrowdStep::full;
    return on_turn(frame, slot, distant_update_interval) ? CrowdStep::full : CrowdStep::light;
}

bool shortcut_turn(std::int64_t frame, int slot, int shortcut_interval) {
    return on_turn(frame, slot, shortcut_interval);
}

void pick_plans(std::span<const double> last_planned, int budget, std::vector<int>& chosen) {
    chosen.clear();
    const int n = static_cast<int>(last_planned.size());
    if (budget <= 0 || n == 0) return;
    chosen.resize(static_cast<std::size_t>(n));
    std::iota(chosen.begin(), chosen.end(), 0);
    const auto first_waiting = [&](int a, int b) {
        const double ta = last_planned[static_cast<std::size_t>(a)], tb = last_planned[static_cast<std::size_t>(b)];
        return ta != tb ? ta < tb : a < b;
    };
    // Times 5, 1, 3, 1 with a budget of 2 leave indices 1 and 3; partitioning first means only
    // those chosen are sorted.
    if (budget < n) {
        std::nth_element(chosen.begin(), chosen.begin() + budget, chosen.end(), first_waiting);
        chosen.resize(static_cast<std::size_t>(budget));
    }
    std::sort(chosen.begin(), chosen.end(), first_waiting);
}

float neighbour_range_radii(int neighbours_last_frame, CrowdStep step) {
    if (step == CrowdStep::light) return light_query_range_radii;
    return neighbours_last_frame >= packed_neighbours ? packed_query_range_radii : query_range_radii;
}

} // namespace engine
