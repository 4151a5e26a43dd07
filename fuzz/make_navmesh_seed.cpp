// Writes navigation mesh cache files as the game does, at the default
// settings: the navigation cache fuzzer's seeds. One tile, and three tiles
// with a wall between (portals, links between tiles).
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/navigation/nav_mesh.h"

namespace {

bool write(const engine::NavMeshInput& in, const std::filesystem::path& file) {
    const engine::NavMeshSettings settings;
    std::string error;
    const auto mesh = engine::NavMesh::build(in, settings, error);
    if (!mesh || !mesh->save(file, engine::nav_mesh_key(in, settings), error)) {
        std::fprintf(stderr, "make_navmesh_seed: %s\n", error.c_str());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_navmesh_seed FOLDER\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    engine::NavMeshInput one;
    one.add_ground_rect(-8.f, -8.f, 8.f, 8.f);
    one.add_obstacle_box({-1.f, 0.f, -1.f}, {1.f, 2.f, 1.f});
    engine::NavMeshInput three;
    three.add_ground_rect(-30.f, -6.f, 30.f, 6.f);
    three.add_obstacle_box({-0.25f, 0.f, -4.f}, {0.25f, 2.f, 4.f});
    three.add_obstacle_box({20.f, 0.f, -2.f}, {22.f, 0.3f, 2.f}); // a step up
    return write(one, folder / "one_tile.navmesh") && write(three, folder / "three_tiles.navmesh") ? 0 : 1;
}
