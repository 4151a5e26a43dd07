// The navigation mesh cache read from any bytes: it is refused with an
// error or loaded, and a loaded mesh answers queries and moves a crowd
// without reading outside its data; it never crashes.
//
// Each input is given a good checksum and its own key first, as a crafted
// file would have, so inputs reach the checks past them.
#include <DetourCrowd.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/navigation/internal/detour_mesh.h"
#include "platform/navigation/nav_mesh.h"

namespace {

// Walks a few agents across the mesh, as the game's crowd does.
void move_a_crowd(const engine::NavMesh& mesh) {
    engine::NavMesh::Impl& m = mesh.impl();
    dtCrowd* crowd = dtAllocCrowd();
    if (crowd && crowd->init(4, 0.5f, m.mesh)) {
        const engine::vec3 lo = mesh.bounds_min(), hi = mesh.bounds_max();
        const float ext[3] = {2.f, 4.f, 2.f};
        const engine::vec3 at[3] = {lo, hi, (lo + hi) * 0.5f};
        dtCrowdAgentParams p{};
        p.radius = 0.5f;
        p.height = 2.f;
        p.maxAcceleration = 8.f;
        p.maxSpeed = 3.5f;
        p.collisionQueryRange = 6.f;
        p.pathOptimizationRange = 15.f;
        p.updateFlags = DT_CROWD_ANTICIPATE_TURNS | DT_CROWD_OPTIMIZE_VIS | DT_CROWD_OPTIMIZE_TOPO |
                        DT_CROWD_OBSTACLE_AVOIDANCE | DT_CROWD_SEPARATION;
        p.separationWeight = 2.f;
        for (int i = 0; i < 3; ++i) {
            dtPolyRef ref = 0;
            float pos[3];
            if (dtStatusFailed(m.query->findNearestPoly(engine::dt_ptr(at[i]), ext, &m.filter, &ref, pos)) || !ref)
                continue;
            // The straight walks a crowd makes between corners.
            const engine::vec3& far = at[(i + 2) % 3];
            float t = 0.f, normal[3], end[3];
            dtPolyRef visited[64];
            int count = 0;
            m.query->raycast(ref, pos, engine::dt_ptr(far), &m.filter, &t, normal, visited, &count, 64);
            m.query->moveAlongSurface(ref, pos, engine::dt_ptr(far), &m.filter, end, visited, &count, 64);
            const int agent = crowd->addAgent(pos, &p);
            const engine::vec3& goal = at[(i + 1) % 3];
            dtPolyRef goal_ref = 0;
            float goal_pos[3];
            if (agent >= 0 &&
                dtStatusSucceed(m.query->findNearestPoly(engine::dt_ptr(goal), ext, &m.filter, &goal_ref, goal_pos)) &&
                goal_ref)
                crowd->requestMoveTarget(agent, goal_ref, goal_pos);
        }
        for (int step = 0; step < 10; ++step) crowd->update(1.f / 30.f, nullptr);
    }
    dtFreeCrowd(crowd);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<unsigned char> file(data, data + size);
    std::uint64_t key = 0;
    if (file.size() >= 24) {
        std::memcpy(&key, file.data() + 8, sizeof key);
        const std::uint64_t sum = engine::nav_cache_checksum(file.data(), file.size() - 8);
        std::memcpy(file.data() + file.size() - 8, &sum, sizeof sum);
    }
    std::string error;
    const engine::NavMeshSettings settings; // the seeds are made with these
    const std::unique_ptr<engine::NavMesh> mesh = engine::NavMesh::from_cache(file, key, settings, error);
    if (!mesh) return 0;
    const engine::vec3 lo = mesh->bounds_min(), hi = mesh->bounds_max(), mid = (lo + hi) * 0.5f;
    engine::vec3 out;
    mesh->nearest_point(mid, {2.f, 4.f, 2.f}, out);
    mesh->find_path(lo, hi);
    mesh->find_path({lo.x, mid.y, hi.z}, {hi.x, mid.y, lo.z});
    move_a_crowd(*mesh);
    return 0;
}
