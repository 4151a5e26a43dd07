#pragma once
// Inside the navigation area only: the Detour objects behind a NavMesh.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include <string>

#include "platform/navigation/nav_mesh.h"

namespace engine {

// Polygon flag for walkable ground; the query filters include only it.
inline constexpr unsigned short nav_poly_walk = 1;

// Polygon ids are 32 bits: 10 of salt, these 22 split between the tile and
// the polygon within it.
inline constexpr int nav_poly_id_bits = 22;
inline constexpr int nav_max_tiles = 1 << 14;

// The tile grid of a mesh over the box bmin..bmax (bmax with the agent's
// headroom added) and the Detour parameters it is made with. False with
// `error` when the level is beyond the limits (nav_max_cells, nav_max_tiles).
struct NavTileGrid {
    int width = 0, height = 0; // tiles along x and z
    dtNavMeshParams params{};
};
bool nav_tile_grid(vec3 bmin, vec3 bmax, const NavMeshSettings& s, NavTileGrid& out, std::string& error);

struct NavMesh::Impl {
    NavMeshSettings settings;
    dtNavMesh* mesh = nullptr;
    dtNavMeshQuery* query = nullptr;
    dtQueryFilter filter;
    int polygons = 0;
    vec3 bmin{0.f}, bmax{0.f};

    Impl() = default;
    Impl(const Impl&) = delete;
    Impl& operator=(const Impl&) = delete;
    ~Impl() {
        dtFreeNavMeshQuery(query);
        dtFreeNavMesh(mesh);
    }
};

inline const float* dt_ptr(const vec3& v) { return &v.x; }
inline vec3 to_vec3(const float* p) { return {p[0], p[1], p[2]}; }

} // namespace engine
