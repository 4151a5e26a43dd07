// One physics step (a 0.02 s frame of the engine) with 500 dynamic bodies,
// boxes and balls falling in columns onto a floor and onto each other,
// against the same scene with 50 bodies. Every 50 steps the bodies are put
// back where they started (outside the timing) so the pile never goes to
// sleep. Target: 500 bodies cost at most 20x the 50-body step (linear would
// be 10x), i.e. the step scales close to linearly with the bodies in it.
// An empty world's step, and one with a static level of 1,000 colliders,
// are shown for scale.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"
#include "platform/physics/sphere_collider.h"

namespace {

using namespace engine;

constexpr int column_height = 5;
constexpr int steps_between_resets = 50;

struct Pile {
    Engine engine{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    struct Start {
        GameObject* object;
        Rigidbody* body;
        vec3 position;
        quat rotation;
    };
    std::vector<Start> bodies;
    int steps = 0;

    explicit Pile(int count) {
        GameObject& floor = engine.create_object("Floor");
        floor.set_position({0.f, -0.5f, 0.f});
        floor.add_component<BoxCollider>()->size = {200.f, 1.f, 200.f};
        const int columns = std::max(1, count / column_height);
        const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(columns))));
        for (int i = 0; i < count; ++i) {
            const int column = i / column_height, level = i % column_height;
            GameObject& o = engine.create_object("Body");
            // Slightly off the column's axis, so the stacks topple.
            const float wobble = 0.05f * static_cast<float>((i * 7) % 5 - 2);
            o.set_position({1.6f * static_cast<float>(column % side) + wobble, 0.6f + 1.2f * static_cast<float>(level),
                            1.6f * static_cast<float>(column / side) - wobble});
            o.set_euler_angles({static_cast<float>((i * 37) % 90), static_cast<float>((i * 53) % 90), 0.f});
            if (i % 2) o.add_component<SphereCollider>()->radius = 0.5f;
            else o.add_component<BoxCollider>();
            auto* rb = o.add_component<Rigidbody>();
            bodies.push_back({&o, rb, o.position(), o.rotation()});
        }
        engine.step(0.02f);
    }

    void reset() {
        for (Start& s : bodies) {
            s.object->set_position(s.position);
            s.object->set_rotation(s.rotation);
            s.body->velocity = vec3(0.f);
            s.body->angularVelocity = vec3(0.f);
        }
        engine.step(0.02f);
        steps = 0;
    }
};

void run(benchmark::State& state, int count) {
    auto pile = std::make_unique<Pile>(count);
    for (auto _ : state) {
        if (++pile->steps > steps_between_resets) {
            state.PauseTiming();
            pile->reset();
            state.ResumeTiming();
        }
        pile->engine.step(0.02f);
    }
    state.counters["bodies"] = static_cast<double>(count);
}

// 1,000 static colliders and no bodies: what following the level's
// transforms costs every step.
void step_static_level(benchmark::State& state) {
    Engine engine{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    for (int i = 0; i < 1000; ++i) {
        GameObject& o = engine.create_object("Wall");
        o.set_position({static_cast<float>(i % 40) * 3.f, 1.f, static_cast<float>(i / 40) * 3.f});
        o.add_component<BoxCollider>()->size = {2.f, 2.f, 0.2f};
    }
    engine.step(0.02f);
    for (auto _ : state) engine.step(0.02f);
}

void step_empty(benchmark::State& state) { run(state, 0); }
void step_50_bodies(benchmark::State& state) { run(state, 50); }
void step_500_bodies(benchmark::State& state) { run(state, 500); }

BENCHMARK(step_empty)->Unit(benchmark::kMicrosecond);
BENCHMARK(step_static_level)->Unit(benchmark::kMicrosecond);
BENCHMARK(step_50_bodies)->Unit(benchmark::kMicrosecond);
BENCHMARK(step_500_bodies)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    const bench::Times& us = times->cpu;
    bool ok = false;
    if (us.count("step_500_bodies") && us.count("step_50_bodies")) {
        const double ratio = us.at("step_500_bodies") / us.at("step_50_bodies");
        std::printf("500 bodies: %.2f ms per step (%.1f%% of a 20 ms physics step)\n", us.at("step_500_bodies") / 1000.0,
                    us.at("step_500_bodies") / 200.0);
        std::printf("ratio: %.1f (target <= 20) 500-body step / 50-body step\n", ratio);
        if (us.count("step_empty") && us.count("step_static_level"))
            std::printf("for scale: an empty world's step takes %.1f us, one with 1000 static colliders %.1f us\n",
                        us.at("step_empty"), us.at("step_static_level"));
        ok = ratio <= 20.0;
    }
    return bench::verdict(ok);
}
