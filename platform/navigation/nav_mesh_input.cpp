/*
 * Collects level geometry into the flat arrays the mesh builder reads. Triangles enter through
 * add_triangles, which filters them and shifts their indices; add_solid also notes which run of
 * triangles came through, and add_obstacle_box adds a carved box to that. Each kept triangle has
 * three entries in indices and one in walkable, and the two must grow together because
 * triangle_count() is the size of walkable.
 */
#include "platform/navigation/nav_mesh_input.h"

#include <algorithm>
#include <cmath>

namespace engine {

void NavMeshInput::add_triangles(const std::vector<vec3>& v, const std::vector<std::uint32_t>& idx, bool is_walkable) {
    // Taken before the insert: with 8 vertices already held, index 2 of the new surface becomes
    // 10. All of v is appended even if triangles are dropped, so this shift holds for the rest.
    const auto base = static_cast<std::uint32_t>(vertices.size());
    vertices.insert(vertices.end(), v.begin(), v.end());
    // An incomplete last triple is ignored: 7 indices give two triangles.
    for (std::size_t i = 0; i + 2 < idx.size(); i += 3) {
        const std::uint32_t a = idx[i], b = idx[i + 1], c = idx[i + 2];
        if (a >= v.size() || b >= v.size() || c >= v.size()) continue;
        const vec3 p[3] = {v[a], v[b], v[c]};
        if (!std::all_of(p, p + 3, [](vec3 q) { return std::isfinite(q.x) && std::isfinite(q.y) && std::isfinite(q.z); }))
            continue;
        indices.insert(indices.end(), {base + a, base + b, base + c});
        walkable.push_back(is_walkable ? 1 : 0);
    }
}

void NavMeshInput::add_solid(const std::vector<vec3>& v, const std::vector<std::uint32_t>& idx, bool is_walkable) {
    const std::size_t first = triangle_count();
    add_triangles(v, idx, is_walkable);
    // If every triangle was dropped, no empty run is recorded.
    if (triangle_count() > first) solids.push_back({first, triangle_count() - first});
}

void NavMeshInput::add_obstacle_box(vec3 lo, vec3 hi) {
    // Corners: bit 0 x, bit 1 y, bit 2 z.
    std::vector<vec3> v;
    // For example, i = 5 is binary 101 and gives hi.x, lo.y, hi.z.
    for (int i = 0; i < 8; ++i) v.push_back({(i & 1) ? hi.x : lo.x, (i & 2) ? hi.y : lo.y, (i & 4) ? hi.z : lo.z});
    // Clockwise seen from outside.
    const std::vector<std::uint32_t> idx = {
        2, 6, 7, 2, 7, 3, // top    (+y)
        0, 1, 5, 0, 5, 4, // bottom (-y)
        0, 2, 3, 0, 3, 1, // front  (-z)
        5, 7, 6, 5, 6, 4, // back   (+z)
        4, 6, 2, 4, 2, 0, // left   (-x)
        1, 3, 7, 1, 7, 5, // right  (+x)
    };
    add_solid(v, idx, false);
    carve(lo, hi);
}

void NavMeshInput::add_ground_rect(float min_x, float min_z, float max_x, float max_z, float y) {
    const std::vector<vec3> v = {{min_x, y, min_z}, {min_x, y, max_z}, {max_x, y, max_z}, {max_x, y, min_z}};
    // Turns the same way as the box's top face, so the ground faces up.
    add_triangles(v, {0, 1, 2, 0, 2, 3}, true);
}

bool NavMeshInput::has_walkable() const {
    return std::find(walkable.begin(), walkable.end(), std::uint8_t{1}) != walkable.end();
}

} // namespace engine
