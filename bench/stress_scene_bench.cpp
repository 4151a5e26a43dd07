// A busy level with no game logic in it: 100 agents chasing the player on a
// navigation mesh, packed round him, 300 props with rigid bodies, 20 ray
// casts a frame. Each frame is one Engine::step of 0.02 s (one physics step),
// timed on its own in the main thread's CPU time (the wall clock is shown
// too: on a shared machine it also holds other programs' time slices). Targets: engine time per frame at most 0.5 ms median and
// 1 ms at the 99th percentile, and no heap allocations per frame.
//
// Allocations are counted here, not guessed: a counting operator new, and
// the allocation hooks of the physics and navigation libraries, which do not
// go through it. The ratios are taken against the budgets; an empty engine's
// frame is shown for scale. (A body falling asleep or waking moves between
// the physics library's two broad-phase trees, which keep one spare node
// each: that frame allocates a node. Once settled, nothing here does.)
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/render/camera.h"

namespace {

using namespace engine;

constexpr float frame_seconds = 0.02f;
constexpr int agent_count = 100;
constexpr int prop_count = 300;
constexpr int rays_per_frame = 20;
constexpr int warm_up_frames = 600;
constexpr int measured_frames = 3000;
constexpr double median_budget_us = 500.0;
constexpr double p99_budget_us = 1000.0;

// The player walks a circle; every chaser re-aims at him every frame and
// stops in reach of him.
class Walker : public Component {
public:
    float angle = 0.f;
    void on_frame() override {
        angle += 0.15f * time().frame_time(); // 1.8 m/s: the chasers keep up
        game_object().set_position({12.f * std::cos(angle), 0.f, 12.f * std::sin(angle)});
    }
};

class Chaser : public Component {
public:
    NavMeshAgent* agent = nullptr;
    GameObject* target = nullptr;
    void on_frame() override { agent->set_destination(target->position()); }
};

// The player's look and weapon rays, fanned round him.
class Gunner : public Component {
public:
    int hits = 0;
    void on_frame() override {
        const vec3 eye = game_object().position() + vec3(0.f, 1.6f, 0.f);
        for (int i = 0; i < rays_per_frame; ++i) {
            const float a = 6.2831853f * static_cast<float>(i) / rays_per_frame;
            RaycastHit hit;
            if (raycast(engine(), eye, {std::cos(a), -0.1f, std::sin(a)}, hit, 60.f)) ++hits;
        }
    }
};

struct Level {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    std::vector<NavMeshAgent*> agents;

    explicit Level(bool busy) {
        if (!busy) return;
        GameObject& ground = e.create_object("Ground");
        ground.set_position({0.f, -0.5f, 0.f});
        auto* g = ground.add_component<BoxCollider>();
        g->size = {100.f, 1.f, 100.f};
        g->walkable = true;
        for (int i = 0; i < 4; ++i) { // a few walls to walk round
            GameObject& w = e.create_object("Wall");
            w.set_position({i < 2 ? (i ? 30.f : -30.f) : 0.f, 1.f, i < 2 ? 0.f : (i == 2 ? 30.f : -30.f)});
            w.add_component<BoxCollider>()->size = i < 2 ? vec3{1.f, 2.f, 20.f} : vec3{20.f, 2.f, 1.f};
        }
        // Props on a grid away from the chase, resting on the floor. The rows
        // keep clear of the wall at z = 30: a box placed inside a wall is
        // pushed down through the floor and never settles.
        for (int i = 0; i < prop_count; ++i) {
            GameObject& p = e.create_object("Prop");
            const float x = -45.f + 3.f * static_cast<float>(i % 30), z = 21.25f + 2.5f * static_cast<float>(i / 30);
            p.set_position({x, 0.5f, z > 44.f ? z - 90.f : z});
            p.add_component<BoxCollider>();
            p.add_component<Rigidbody>();
        }
        GameObject& player = e.create_object("Player");
        player.set_position({12.f, 0.f, 0.f});
        player.add_component<Walker>();
        player.add_component<Gunner>();
        player.add_component<Camera>();
        GameObject& body = e.create_object("Body", &player);
        body.set_local_position({0.f, 1.f, 0.f});
        body.add_component<CapsuleCollider>();
        body.add_component<Rigidbody>()->isKinematic = true;
        // The chasers start in a ring round him and close in.
        for (int i = 0; i < agent_count; ++i) {
            GameObject& o = e.create_object("Chaser" + std::to_string(i));
            const float a = 6.2831853f * static_cast<float>(i) / agent_count;
            const float r = 4.f + 2.f * static_cast<float>(i % 4);
            o.set_position({12.f + r * std::cos(a), 0.f, r * std::sin(a)});
            auto* agent = o.add_component<NavMeshAgent>();
            agent->avoidancePriority = i % 100;
            agent->stoppingDistance = 1.f; // in reach of the player
            auto* c = o.add_component<Chaser>();
            c->agent = agent;
            c->target = &player;
            agents.push_back(agent);
        }
    }
};

struct Measured {
    bench::Frames frames;
    int on_mesh = 0;
};
Measured busy_result, empty_result;

void run(benchmark::State& state, bool busy, Measured& out) {
    Level level(busy);
    for (int i = 0; i < warm_up_frames; ++i) level.e.step(frame_seconds);
    if (busy && !level.e.system<NavigationWorld>()->has_mesh()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    out = Measured{};
    for (auto _ : state)
        bench::time_frames(out.frames, measured_frames, [&] { level.e.step(frame_seconds); }, bench::allocations,
                           bench::trace_allocations_from_here);
    for (auto* a : level.agents) out.on_mesh += a->is_on_nav_mesh() ? 1 : 0;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
}

void stress_frames(benchmark::State& state) { run(state, true, busy_result); }
void empty_frames(benchmark::State& state) { run(state, false, empty_result); }

BENCHMARK(empty_frames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stress_frames)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::count_library_allocations();
    if (!bench::run_all(argc, argv)) return 1;
    if (busy_result.frames.count() == 0) {
        std::printf("the stress scene did not run\n");
        return bench::verdict(false);
    }
    const double median = bench::percentile(busy_result.frames.cpu_us, 0.5), p99 = bench::percentile(busy_result.frames.cpu_us, 0.99);
    const double allocs = busy_result.frames.allocations_per_frame();
    std::printf("stress scene, %d frames, engine CPU time: median %.0f us, p99 %.0f us, max %.0f us; %d of %d agents "
                "on the mesh\n",
                busy_result.frames.count(), median, p99, bench::percentile(busy_result.frames.cpu_us, 1.0), busy_result.on_mesh,
                agent_count);
    std::printf("wall clock (includes time the machine gave to others): median %.0f us, p99 %.0f us\n",
                bench::percentile(busy_result.frames.wall_us, 0.5), bench::percentile(busy_result.frames.wall_us, 0.99));
    if (empty_result.frames.count())
        std::printf("for scale: an empty engine's frame takes %.1f us (median)\n", bench::percentile(empty_result.frames.cpu_us, 0.5));
    std::printf("ratio to 0.5 ms budget: %.2f (target <= 1) median frame\n", median / median_budget_us);
    std::printf("ratio to 1 ms budget: %.2f (target <= 1) p99 frame\n", p99 / p99_budget_us);
    std::printf("heap allocations per frame: %.4f (target 0): %lld in %d of %d frames\n", allocs,
                busy_result.frames.allocations, busy_result.frames.frames_allocating, busy_result.frames.count());
    return bench::verdict(median <= median_budget_us && p99 <= p99_budget_us && busy_result.frames.allocations == 0);
}
