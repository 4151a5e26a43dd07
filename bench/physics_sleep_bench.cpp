// What bodies cost when nothing happens to them, and what taking them apart
// costs.
//
// - A frame (one 0.02 s engine step) of a level with 2,000 boxes asleep on
//   a floor, against the frame of the same level without the boxes. Target:
//   within 3x.
// - Destroying every body of a scene at once (what unloading it does), with
//   2,000 bodies against 200. Target: at most 20x (linear would be 10x; a
//   removal that searched every other body would make it about 100x).
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/physics/box_collider.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/rigidbody.h"

namespace {

using namespace engine;

EngineConfig quiet() { return EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

// `count` boxes in a grid on a floor, let fall asleep.
void fill(Engine& e, int count, std::vector<GameObject*>* made = nullptr) {
    GameObject& floor = e.create_object("Floor");
    floor.set_position({0.f, -0.5f, 0.f});
    floor.add_component<BoxCollider>()->size = {400.f, 1.f, 400.f};
    for (int i = 0; i < count; ++i) {
        GameObject& o = e.create_object("Box");
        o.set_position({-100.f + 2.f * static_cast<float>(i % 100), 0.5f, -100.f + 2.f * static_cast<float>(i / 100)});
        o.add_component<BoxCollider>();
        o.add_component<Rigidbody>();
        if (made) made->push_back(&o);
    }
}

// The baseline: the same engine and world (the floor), no bodies.
void empty_frame(benchmark::State& state) {
    Engine e{quiet()};
    fill(e, 0);
    e.run_frames(300, 0.02f);
    for (auto _ : state) e.step(0.02f);
}

void sleeping_2000_frame(benchmark::State& state) {
    Engine e{quiet()};
    fill(e, 2000);
    e.run_frames(300, 0.02f); // 6 s: everything has settled and sleeps
    for (auto _ : state) e.step(0.02f);
    state.counters["bodies"] = static_cast<double>(e.system<PhysicsWorld>()->body_count());
}

void unload(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        auto e = std::make_unique<Engine>(quiet());
        std::vector<GameObject*> boxes;
        fill(*e, count, &boxes);
        e->run_frames(2, 0.02f);
        state.ResumeTiming();
        for (GameObject* o : boxes) e->destroy_now(*o);
        state.PauseTiming();
        e.reset();
        state.ResumeTiming();
    }
}

BENCHMARK(empty_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(sleeping_2000_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(unload)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;
    const bench::Times& t = times->cpu;
    bool ok = true;
    if (t.count("empty_frame") && t.count("sleeping_2000_frame")) {
        const double ratio = t.at("sleeping_2000_frame") / t.at("empty_frame");
        std::printf("ratio: %.1f (target <= 3) frame with 2000 sleeping bodies / empty frame\n", ratio);
        ok = ok && ratio <= 3.0;
    } else {
        ok = false;
    }
    if (t.count("unload/200") && t.count("unload/2000")) {
        const double ratio = t.at("unload/2000") / t.at("unload/200");
        std::printf("ratio: %.1f (target <= 20) destroying 2000 bodies / 200 bodies\n", ratio);
        ok = ok && ratio <= 20.0;
    } else {
        ok = false;
    }
    return bench::verdict(ok);
}
