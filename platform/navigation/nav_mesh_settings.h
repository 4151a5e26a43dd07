#pragma once
// NavMeshSettings: how the navigation mesh is built from the level. Lengths
// are metres, angles degrees. Changes take effect at the next build.
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

// How big a level the mesh is built for: beyond these the build is refused
// with one line (a walkable box far away or huge would otherwise stall the
// load for minutes or break the rasteriser).
inline constexpr float nav_max_coordinate = 100'000.f;  // m, any vertex of the input
inline constexpr long long nav_max_cells = 2048LL * 2048LL; // voxel columns over the level

struct NavMeshSettings {
    // ---- the agent the mesh is made for ----------------------------------
    float agent_radius = 0.5f;     // ground closer than this to a wall is cut away
    float agent_height = 2.f;      // headroom needed under overhangs
    float agent_climb = 0.4f;      // highest step walked up without a slope
    float agent_max_slope = 45.f;  // steepest walkable ground

    // ---- voxel resolution ----------------------------------------------------
    float cell_size = 0.2f;   // horizontal
    float cell_height = 0.1f; // vertical
    int tile_size = 128;      // cells per tile side (16 ... 1024); big levels are built tile by tile

    // ---- polygon shaping -----------------------------------------------------
    float min_region_size = 8.f;    // cells; islands smaller than size^2 are dropped
    float merge_region_size = 20.f; // cells; regions smaller than size^2 merge into neighbours
    float edge_max_length = 12.f;
    float edge_max_error = 1.3f;    // cells
    float detail_sample_distance = 6.f;  // cells, 0.9 ... 32 (less breaks the detail builder)
    float detail_sample_max_error = 1.f; // cell heights

    // ---- crowd and queries ---------------------------------------------------
    // Agents past this stay idle (logged once) until one leaves. The crowd
    // keeps about 2 KB per place (a 256-polygon path corridor, the walls and
    // neighbours round it), so 1024 places are about 2 MB, taken at the build.
    int max_agents = 1024;
    // A destination moved by less than this (m), and by less than a quarter
    // of the agent's distance to it, keeps the current path: a chaser
    // re-aiming every frame replans only when it matters. Near the goal the
    // threshold shrinks, so arrival is where asked.
    float destination_refresh_distance = 0.5f;
    // Agents farther than this (m) from the main camera steer round others
    // and shorten their paths only every `distant_update_interval` frames
    // (see crowd_budget.h for what they do in between).
    float near_distance = 30.f;
    int distant_update_interval = 4;
    // Each agent looks for a shortcut along its path every this many frames.
    int shortcut_interval = 2;
    // New path plans per frame, crowd-wide; agents wanting one take turns,
    // the longest waiting first. A chaser re-aiming at a moving target asks
    // for one about once a second.
    int path_plans_per_frame = 16;
    // Half extents of the box searched around an agent's position for the
    // mesh when it is placed or warped.
    vec3 agent_snap_extent{1.f, 2.f, 1.f};
    // Half extents of the box searched around a requested destination.
    vec3 destination_extent{4.f, 4.f, 4.f};
};

// Brings every setting into the range the builder and the crowd work in (a
// value that is not a number goes back to its default); one note per
// setting changed, "name = value (limit ...)".
void clamp_settings(NavMeshSettings& s, std::vector<std::string>& notes);

} // namespace engine
