// One crowd update (NavigationWorld::frame: steering, avoidance, moving and
// writing back every agent) for 200 agents walking between random points of
// a 100 x 100 m level with 36 obstacles. Target: under 1 ms per update.
//
// The ratio is taken against that 1 ms budget. The same update with 20
// agents is shown for scale: it tells per-agent cost from fixed cost.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"

namespace {

using engine::vec3;

constexpr float frame = 0.02f;
constexpr double budget_us = 1000.0; // 1 ms

struct Level {
    engine::Engine e{engine::EngineConfig{.prefs_path = ":memory:", .seed = 7, .log_echo = false}};
    std::vector<engine::NavMeshAgent*> agents;
    std::mt19937 rng{7};

    explicit Level(int agent_count) {
        engine::NavMeshInput in;
        in.add_ground_rect(-50.f, -50.f, 50.f, 50.f);
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                const float x = -40.f + 16.f * static_cast<float>(i), z = -40.f + 16.f * static_cast<float>(j);
                in.add_obstacle_box({x - 1.5f, 0.f, z - 1.5f}, {x + 1.5f, 2.f, z + 1.5f});
            }
        world().build_from(in);
        for (int i = 0; i < agent_count; ++i) {
            engine::GameObject& o = e.create_object("Agent" + std::to_string(i));
            o.set_position(random_point());
            auto* a = o.add_component<engine::NavMeshAgent>();
            a->avoidancePriority = static_cast<int>(rng() % 100);
            agents.push_back(a);
        }
        for (auto* a : agents) a->set_destination(random_point());
        // Let the first plans come in before timing.
        for (int i = 0; i < 50; ++i) update();
    }

    engine::NavigationWorld& world() { return *e.system<engine::NavigationWorld>(); }

    // Anywhere on the ground but inside an obstacle.
    vec3 random_point() {
        std::uniform_real_distribution<float> d(-48.f, 48.f);
        for (;;) {
            const vec3 p{d(rng), 0.f, d(rng)};
            const float fx = std::fmod(p.x + 48.f, 16.f), fz = std::fmod(p.z + 48.f, 16.f);
            if (fx > 4.5f && fx < 11.5f && fz > 4.5f && fz < 11.5f) continue; // near a box centre (at 8, 8)
            return p;
        }
    }

    void update() {
        world().frame(frame);
        // Keep everyone walking.
        for (auto* a : agents)
            if (!a->has_path() && !a->path_pending()) a->set_destination(random_point());
    }
};

void crowd_update(benchmark::State& state) {
    Level level(static_cast<int>(state.range(0)));
    if (!level.world().has_mesh()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    for (auto _ : state) level.update();
    int walking = 0;
    for (auto* a : level.agents) walking += a->is_on_nav_mesh() ? 1 : 0;
    state.counters["agents_on_mesh"] = walking;
}

BENCHMARK(crowd_update)->Arg(200)->Arg(20)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    // Times are in microseconds, the unit the benchmark is registered with.
    const bench::Times& us = times->real;
    bool ok = false;
    if (us.count("crowd_update/200")) {
        const double ratio = us.at("crowd_update/200") / budget_us;
        std::printf("ratio to 1 ms budget: %.2f (target < 1) for a 200-agent crowd update\n", ratio);
        ok = ratio < 1.0;
        if (us.count("crowd_update/20"))
            std::printf("for scale: 200 agents cost %.1fx a 20-agent update\n",
                        us.at("crowd_update/200") / us.at("crowd_update/20"));
    } else {
        std::printf("the 200-agent update did not run\n");
    }
    return bench::verdict(ok);
}
