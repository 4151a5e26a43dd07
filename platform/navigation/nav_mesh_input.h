#pragma once
// NavMeshInput: the level as the mesh builder sees it, a triangle soup in
// world space where each triangle is walkable ground or part of an obstacle,
// plus boxes whose footprint is cut out of the walkable ground (the tops of
// obstacles). Triangles wind clockwise seen from their front, as meshes do.
#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Engine;

struct NavMeshInput {
    struct Box {
        vec3 min{0.f};
        vec3 max{0.f};
    };
    // A run of triangles that bounds a solid (a box, a sphere, a convex
    // hull): seen from above, everything between its lowest and its highest
    // surface is filled, so there is no ground inside it.
    struct Solid {
        std::size_t first = 0; // first triangle
        std::size_t count = 0;
    };

    std::vector<vec3> vertices;
    std::vector<std::uint32_t> indices;  // three per triangle
    std::vector<std::uint8_t> walkable;  // one per triangle: 1 ground, 0 obstacle
    std::vector<Solid> solids;
    std::vector<Box> carved;

    // Appends surfaces (indices into `v`). Triangles that point past `v` or
    // hold non-finite numbers are dropped.
    void add_triangles(const std::vector<vec3>& v, const std::vector<std::uint32_t>& idx, bool is_walkable);
    // Appends the closed surface of a solid; when walkable, its upward faces
    // are ground.
    void add_solid(const std::vector<vec3>& v, const std::vector<std::uint32_t>& idx, bool is_walkable);
    // An axis-aligned solid obstacle, its top carved out.
    void add_obstacle_box(vec3 min, vec3 max);
    // A flat rectangle of walkable ground at height y.
    void add_ground_rect(float min_x, float min_z, float max_x, float max_z, float y = 0.f);
    // Nothing inside the box that stands higher than a step above its
    // bottom is walkable.
    void carve(vec3 min, vec3 max) { carved.push_back({min, max}); }

    std::size_t triangle_count() const { return walkable.size(); }
    bool has_walkable() const;
};

// What the scene offers: its active static colliders, triggers aside. Boxes,
// spheres, capsules and convex meshes are solids; other meshes are plain
// surfaces. Walkable ones are ground; the others are obstacles, and the box
// bounds of the solid ones are carved. Objects carrying a navigation agent
// are skipped.
// Returns the number of colliders used.
std::size_t collect_scene_input(Engine& engine, NavMeshInput& out);

} // namespace engine
