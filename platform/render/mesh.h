#pragma once
// Mesh: an indexed triangle list, the asset behind mesh renderers, mesh
// colliders and navigation input. Names are files under assets/meshes
// (Wavefront .obj: v and f lines) or the built-in primitives "cube" (1 unit,
// centred), "plane" (10 x 10 on y = 0, facing up), "quad" (1 x 1 on z = 0,
// facing -z) and "sphere" (diameter 1).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace engine {

struct Mesh {
    static constexpr const char* asset_kind = "mesh";

    std::string name;
    std::vector<vec3> vertices;
    std::vector<vec3> normals; // one per vertex; may be empty
    std::vector<std::uint32_t> indices; // three per triangle, clockwise seen from the front
    // Every face is seen from the front only (a solid): drawing may skip
    // back faces. The cube and the sphere are; planes, quads and meshes read
    // from files are not assumed to be.
    bool closed = false;
    // Optional lighter stand-in of the same shape and size, drawn instead
    // when the mesh is far enough away to be small on screen.
    std::shared_ptr<const Mesh> coarse;
    // Drawn coarse beyond this many times the object's size (scaled by the
    // quality level's LOD bias).
    static constexpr float coarse_distance_per_size = 15.f;

    std::size_t triangle_count() const { return indices.size() / 3; }
    vec3 bounds_min() const;
    vec3 bounds_max() const;
};

// A built-in primitive by name, or null.
std::shared_ptr<const Mesh> make_primitive_mesh(const std::string& name);
// Parses .obj text; null and `error` on bad input.
std::shared_ptr<const Mesh> parse_obj_mesh(const std::string& text, const std::string& label, std::string& error);

} // namespace engine
