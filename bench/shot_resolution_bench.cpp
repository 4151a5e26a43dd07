// Shot resolution in a busy arena: 100 monsters (six body-part colliders on
// kinematic bodies each), 300 props with rigid bodies, walls and a floor,
// and 20 shots a frame registered with shoot_handle, each landing on a
// wall, the floor or a loose metal prop and playing a pooled impact effect.
// The same level without shots is measured in the same run; the difference
// is the cost of resolving them. Targets: at most 0.2 ms of extra time per
// frame (median) and no heap allocations per frame once warm.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "effects/recyle_inst.h"
#include "platform/audio/audio_clip.h"
#include "platform/audio/audio_source.h"
#include "platform/engine/engine.h"
#include "platform/particles/particle_system.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/capsule_collider.h"
#include "platform/physics/rigidbody.h"
#include "weapons/shoot_handle.h"

namespace {

using namespace engine;

constexpr float frame_seconds = 0.02f;
constexpr int monster_count = 100;
constexpr int prop_count = 300;
constexpr int shots_per_frame = 20;
constexpr int warm_up_frames = 300;
constexpr int measured_frames = 2000;
constexpr double budget_us = 200.0;

// The firearms' side: 20 shots a frame from the middle of the arena, fanned
// over the walls, the floor and the row of metal props.
class Gunner : public Component {
public:
    shoot_handle* handle = nullptr;
    bool firing = false;
    int turn = 0;
    void on_frame() override {
        if (!firing) return;
        const vec3 eye{0.f, 1.6f, 0.f};
        for (int i = 0; i < shots_per_frame; ++i) {
            const float a = 6.2831853f * static_cast<float>((i * 7 + turn) % 40) / 40.f;
            const float down = i % 4 == 0 ? -0.25f : 0.02f; // every fourth into the floor
            handle->register_shoot(eye, {std::cos(a), down, std::sin(a)}, 34);
        }
        turn = (turn + 1) % 40;
    }
};

GameObject& pooled_effect(Engine& e, GameObject& pool, const std::string& name) {
    GameObject& o = e.create_object(name, &pool);
    auto* ps = o.add_component<ParticleSystem>();
    ps->playOnAwake = false;
    ps->looping = false;
    ps->duration = 0.2f;
    ps->burstCount = 8;
    ps->emissionRate = 0.f;
    ps->startLifetime = 0.3f;
    auto* a = o.add_component<AudioSource>();
    a->playOnAwake = false;
    std::string error;
    a->clip = e.assets().get<AudioClip>("shot", error);
    return o;
}

// Reads the allocation counter where it stands in the frame order: one
// before the shot handler, one after, so their difference is the handler's.
long long resolution_allocations = 0;
long long probe_mark = 0;
class Probe : public Component {
public:
    bool after = false;
    void on_frame() override {
        const long long now = bench::allocations();
        if (after) resolution_allocations += now - probe_mark;
        else probe_mark = now;
    }
};

struct Arena {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    Gunner* gunner = nullptr;

    explicit Arena(bool firing) {
        GameObject& floor = e.create_object("Floor");
        floor.set_tag("dirt");
        floor.set_position({0.f, -0.5f, 0.f});
        floor.add_component<BoxCollider>()->size = {100.f, 1.f, 100.f};
        for (int i = 0; i < 4; ++i) {
            GameObject& w = e.create_object("Wall " + std::to_string(i));
            w.set_tag("stone");
            const float s = i % 2 ? 1.f : -1.f;
            w.set_position(i < 2 ? vec3{40.f * s, 3.f, 0.f} : vec3{0.f, 3.f, 40.f * s});
            w.add_component<BoxCollider>()->size = i < 2 ? vec3{1.f, 6.f, 80.f} : vec3{80.f, 6.f, 1.f};
        }
        // Props in a ring of crates, drums in front of the walls.
        for (int i = 0; i < prop_count; ++i) {
            GameObject& p = e.create_object("Prop " + std::to_string(i));
            p.set_tag("metall");
            const float a = 6.2831853f * static_cast<float>(i) / prop_count;
            const float r = 30.f + 2.f * static_cast<float>(i % 3);
            p.set_position({r * std::cos(a), 0.5f + static_cast<float>(i % 2), r * std::sin(a)});
            p.add_component<BoxCollider>();
            p.add_component<Rigidbody>()->mass = 50.f;
        }
        // Monsters standing about: six kinematic parts each, tagged "body".
        for (int i = 0; i < monster_count; ++i) {
            GameObject& m = e.create_object("Monster " + std::to_string(i));
            const float a = 6.2831853f * static_cast<float>(i) / monster_count + 0.03f;
            m.set_position({15.f * std::cos(a), 0.f, 15.f * std::sin(a)});
            for (int j = 0; j < 6; ++j) {
                GameObject& part = e.create_object("Part " + std::to_string(j), &m);
                part.set_tag("body");
                part.set_local_position({0.f, 0.3f + 0.25f * static_cast<float>(j), 0.f});
                part.set_local_scale(vec3{0.25f});
                part.add_component<CapsuleCollider>();
                part.add_component<Rigidbody>()->isKinematic = true;
            }
        }
        GameObject& pool_obj = e.create_object("Pool");
        pool_obj.set_tag("rycle");
        auto* pool = pool_obj.add_component<recyle_inst>();
        for (int i = 0; i < 30; ++i) {
            pool->stone_particles.push_back(pooled_effect(e, pool_obj, "Stone " + std::to_string(i)));
            pool->dirt_particles.push_back(pooled_effect(e, pool_obj, "Dirt " + std::to_string(i)));
            pool->metall_particles.push_back(pooled_effect(e, pool_obj, "Metal " + std::to_string(i)));
        }
        e.create_object("Probe Before").add_component<Probe>();
        GameObject& shots = e.create_object("Shots");
        auto* handle = shots.add_component<shoot_handle>();
        e.create_object("Probe After").add_component<Probe>()->after = true;
        gunner = e.create_object("Gunner").add_component<Gunner>();
        gunner->handle = handle;
        gunner->firing = firing;
    }
};

struct Measured {
    bench::Frames frames;
    long long in_resolution = 0;
};
Measured with_shots, without_shots;

void run(benchmark::State& state, bool firing, Measured& out) {
    Arena arena(firing);
    for (int i = 0; i < warm_up_frames; ++i) arena.e.step(frame_seconds);
    out = Measured{};
    resolution_allocations = 0;
    for (auto _ : state)
        bench::time_frames(out.frames, measured_frames, [&] { arena.e.step(frame_seconds); }, bench::allocations,
                           bench::trace_allocations_from_here);
    out.in_resolution = resolution_allocations;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
}

void frames_without_shots(benchmark::State& state) { run(state, false, without_shots); }
void frames_with_20_shots(benchmark::State& state) { run(state, true, with_shots); }

BENCHMARK(frames_without_shots)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(frames_with_20_shots)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::count_library_allocations();
    if (!bench::run_all(argc, argv)) return 1;
    if (with_shots.frames.count() == 0 || without_shots.frames.count() == 0) {
        std::printf("the arena did not run\n");
        return bench::verdict(false);
    }
    const double shots = bench::median(with_shots.frames.wall_us), quiet = bench::median(without_shots.frames.wall_us);
    const double extra = std::max(0.0, shots - quiet);
    const double allocs = with_shots.frames.allocations_per_frame();
    std::printf("arena frame, median: %.0f us without shots, %.0f us with %d shots a frame\n", quiet, shots,
                shots_per_frame);
    std::printf("ratio of shot resolution to its 0.2 ms budget: %.2f (target <= 1)\n", extra / budget_us);
    std::printf("heap allocations per frame with shots: %.2f, of them in shot resolution %.2f (target 0)\n", allocs,
                static_cast<double>(with_shots.in_resolution) / with_shots.frames.count());
    bool ok = bench::figure("shot resolution per frame", extra, "us", "<=", budget_us);
    ok = bench::figure("arena with shots: heap allocations per frame", allocs, "", "<=", 0.0) && ok;
    return bench::verdict(ok);
}
