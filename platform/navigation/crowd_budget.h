#pragma once
// The crowd's budget: the rules that decide how much of its work each agent
// gets this frame, kept as pure functions so they are tested without a mesh.
//
// - An agent near the focus (the main camera) gets a full step every frame;
//   a far one gets its full step one frame in `distant_update_interval`
//   (staggered by crowd slot, so the far ones take turns) and a light step
//   in between: it follows its path and is kept from overlapping others,
//   without sampling velocities, keeping its distance or looking for
//   shortcuts, and it looks round only at arm's length.
// - Looking for a shortcut along the path (a ray along the mesh) is spread:
//   each agent looks one frame in `shortcut_interval`.
// - New path plans are capped per frame (`path_plans_per_frame`); agents
//   that want one queue for it, the one that planned longest ago first (one
//   that never planned goes before all), so none starves.
// - An agent hemmed in by neighbours looks half as far round, and one far
//   between turns looks round only at touching range: the crowd finds at
//   most a handful of neighbours for each anyway, and the fewer it sees the
//   less it scans and samples against.
#include <cstdint>
#include <span>
#include <vector>

namespace engine {

enum class CrowdStep {
    full,  // steer round others, sample velocities, keep apart
    light, // follow the path, only overlaps resolved
};

// The step an agent at `distance` m from the focus gets at frame `frame`,
// in crowd slot `slot`. Without a focus (`has_focus` false) every agent is near.
CrowdStep crowd_step(bool has_focus, float distance, float near_distance, std::int64_t frame, int slot,
                     int distant_update_interval);

// Whether the agent in `slot` looks for a path shortcut at `frame`.
bool shortcut_turn(std::int64_t frame, int slot, int shortcut_interval);

// Of the agents wanting a new plan, given the game time each last planned
// (a very old time for one that never did), the indices of the `budget`
// that plan this frame: the longest waiting first, ties by index. `chosen`
// is cleared first; its capacity is reused.
void pick_plans(std::span<const double> last_planned, int budget, std::vector<int>& chosen);

// How far (in agent radii) an agent looks round for neighbours and walls,
// from the neighbours it had last frame and its step.
inline constexpr float query_range_radii = 8.f;        // room round it
inline constexpr float packed_query_range_radii = 4.f; // hemmed in
inline constexpr float light_query_range_radii = 2.5f; // a light step: touching range
inline constexpr int packed_neighbours = 4;            // this many or more: hemmed in
float neighbour_range_radii(int neighbours_last_frame, CrowdStep step);

} // namespace engine
