#pragma once
// Inside the navigation area only: the Detour objects behind a NavMesh.
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>

#include "platform/navigation/nav_mesh.h"

namespace engine {

// Polygon flag for walkable ground; the query filters include only it.
inline constexpr unsigned short nav_poly_walk = 1;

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
