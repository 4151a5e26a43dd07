// The navigation mesh of a 100 x 100 m level with 36 obstacles, as a scene
// load gets it: built from the level's colliders the first time, loaded
// from the cache next to the save data after that. Target: the cached load
// under 20 ms (the first build is shown against it). The played game builds
// the first time in the background: the main thread is held only until the
// load returns, shown against the time until the mesh is ready.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"
#include "platform/physics/box_collider.h"

namespace {

using namespace engine;
namespace fs = std::filesystem;

const fs::path folder = fs::temp_directory_path() / ("fps_navcache_bench_" + std::to_string(::getpid()));

struct Level {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}};
    Level() {
        GameObject& ground = e.create_object("Ground");
        ground.set_position({0.f, -0.5f, 0.f});
        auto* g = ground.add_component<BoxCollider>();
        g->size = {100.f, 1.f, 100.f};
        g->walkable = true;
        for (int i = 0; i < 6; ++i)
            for (int j = 0; j < 6; ++j) {
                GameObject& b = e.create_object("Block");
                b.set_position({-40.f + 16.f * static_cast<float>(i), 1.f, -40.f + 16.f * static_cast<float>(j)});
                b.add_component<BoxCollider>()->size = {3.f, 2.f, 3.f};
            }
        world().set_cache_folder(folder);
    }
    NavigationWorld& world() { return *e.system<NavigationWorld>(); }
};

void first_build(benchmark::State& state) {
    Level level;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        if (!level.world().rebuild() || !level.world().has_mesh()) state.SkipWithError("no mesh");
    }
}

// Played: what the main thread waits for (the load returning) ...
void first_build_main_thread(benchmark::State& state) {
    Level level;
    level.world().set_build_in_background(true);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        if (!level.world().rebuild()) state.SkipWithError("no build");
        state.PauseTiming();
        if (!level.world().wait_for_mesh()) state.SkipWithError("no mesh");
        state.ResumeTiming();
    }
}

// ... and until the agents can walk.
void first_build_until_ready(benchmark::State& state) {
    Level level;
    level.world().set_build_in_background(true);
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(folder);
        state.ResumeTiming();
        if (!level.world().rebuild() || !level.world().wait_for_mesh()) state.SkipWithError("no mesh");
    }
}

void cached_load(benchmark::State& state) {
    Level level;
    level.world().rebuild(); // fills the cache
    for (auto _ : state)
        if (!level.world().rebuild() || !level.world().has_mesh()) state.SkipWithError("no mesh");
}

BENCHMARK(first_build)->Unit(benchmark::kMillisecond);
BENCHMARK(first_build_main_thread)->Unit(benchmark::kMillisecond);
BENCHMARK(first_build_until_ready)->Unit(benchmark::kMillisecond);
BENCHMARK(cached_load)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    std::error_code ec;
    fs::remove_all(folder, ec);
    if (!times) return 1;
    const bench::Times& ms = times->real;
    if (!ms.count("cached_load")) return bench::verdict(false);
    std::printf("cached load: %.2f ms (target < 20 ms)", ms.at("cached_load"));
    if (ms.count("first_build")) std::printf("; first build %.1f ms, %.0fx the cached load", ms.at("first_build"),
                                             ms.at("first_build") / ms.at("cached_load"));
    std::printf("\n");
    if (ms.count("first_build_main_thread") && ms.count("first_build_until_ready"))
        std::printf("first build in the background: the load returns after %.2f ms, the mesh is ready after %.1f ms\n",
                    ms.at("first_build_main_thread"), ms.at("first_build_until_ready"));
    return bench::verdict(bench::figure("navigation mesh, cached load", ms.at("cached_load"), "ms", "<", 20.0));
}
