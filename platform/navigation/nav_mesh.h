#pragma once
// NavMesh: the walkable surface of a level as convex polygons, built from a
// NavMeshInput, with the queries the game needs (nearest point on the mesh,
// paths). The polygon library stays inside the .cpp files.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/nav_mesh_input.h"
#include "platform/navigation/nav_mesh_settings.h"

namespace engine {

class StopRequest;

// What may end a build early, checked by every worker between tiles and
// inside a tile's rasterising, so that a stop does not wait for a huge level.
struct NavBuildControl {
    const StopRequest* stop = nullptr;          // the run's (SIGTERM, the game quits)
    const std::atomic<bool>* cancel = nullptr;  // this build's own (its scene went away)
    // Out: the build ended early for one of them (no mesh, no error).
    bool stopped = false;
    bool should_stop() const;
};

enum class PathStatus {
    invalid,  // no mesh near one of the ends
    partial,  // the destination cannot be reached; the path ends as close as it gets
    complete,
};

struct NavPath {
    PathStatus status = PathStatus::invalid;
    std::vector<vec3> corners; // from the start to the end, on the mesh
    float length() const;
};

class NavMesh {
public:
    struct Impl; // the built mesh and a query object (navigation .cpp files only)

    ~NavMesh();
    NavMesh(const NavMesh&) = delete;
    NavMesh& operator=(const NavMesh&) = delete;

    // Builds the mesh. Null with `error` empty when the input has no
    // walkable ground (nothing to build); null with `error` set when the
    // build fails, leaves no walkable area, or the level is beyond the
    // limits (nav_max_coordinate, nav_max_cells). Settings out of range are
    // used clamped (see clamp_settings; the caller says so). With a
    // `control` whose stop or cancel is set, null and `control->stopped`.
    static std::unique_ptr<NavMesh> build(const NavMeshInput& input, const NavMeshSettings& settings,
                                          std::string& error, NavBuildControl* control = nullptr);

    // The mesh as a file, under `key` (see nav_mesh_key); written aside and
    // moved into place. False with `error` when it cannot be written.
    bool save(const std::filesystem::path& file, std::uint64_t key, std::string& error) const;
    // The mesh saved under `key`; null when there is no such file (error
    // empty) or it is damaged, was saved under another key, or is not a
    // regular file within nav_cache_max_bytes (error set, naming the file
    // and what is wrong). A link is not followed.
    static std::unique_ptr<NavMesh> load(const std::filesystem::path& file, std::uint64_t key,
                                         const NavMeshSettings& settings, std::string& error);
    // The same from the bytes of such a file: every count, size and index in
    // it is checked before the polygon library sees it (a good checksum
    // proves nothing about who wrote it).
    static std::unique_ptr<NavMesh> from_cache(const std::vector<unsigned char>& file, std::uint64_t key,
                                               const NavMeshSettings& settings, std::string& error);

    int polygon_count() const;
    const NavMeshSettings& settings() const;
    vec3 bounds_min() const;
    vec3 bounds_max() const;

    // The mesh lies up to a cell height above the ground it was built from;
    // points handed out are lowered by this much (half a cell), so they are
    // within half a cell of the ground.
    float surface_offset() const;

    // The nearest point on the mesh within the box of half extents `extent`
    // around `p`; false when there is none.
    bool nearest_point(vec3 p, vec3 extent, vec3& out) const;
    // A path between the mesh points nearest to `from` and `to` (searched
    // with the destination extent of the settings).
    NavPath find_path(vec3 from, vec3 to) const;

    Impl& impl() const { return *impl_; }

private:
    explicit NavMesh(std::unique_ptr<Impl> impl);
    static std::unique_ptr<NavMesh> build_checked(const NavMeshInput& input, const NavMeshSettings& settings,
                                                  std::string& error, NavBuildControl& control);
    std::unique_ptr<Impl> impl_;
};

// A hash of everything a mesh is built from: the input triangles, solids and
// carved boxes, and the build settings.
std::uint64_t nav_mesh_key(const NavMeshInput& input, const NavMeshSettings& settings);

// The largest navigation mesh file read or written (bytes); a bigger mesh is
// rebuilt at each load instead of kept.
inline constexpr std::uint64_t nav_cache_max_bytes = 64ull << 20;

// The checksum a navigation mesh file ends with, over every byte before it.
std::uint64_t nav_cache_checksum(const unsigned char* data, std::size_t size);

} // namespace engine
