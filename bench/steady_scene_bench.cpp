// Steady frames of the shipped scenes a new player sees first: "MainMenu" and
// level 1 of "GamePlay 1", each on a fresh preference file on disk, beside
// the empty frame (no scene) measured in the same run. Once warm, a frame of
// either scene must make no heap allocation (the game's own, and the physics
// and navigation libraries') and run no SQL statement on the frame's thread:
// components that clamp a saved value every frame must not cost a
// transaction every frame. Statements are counted by a trace hook on every
// connection opened in the process; the store's checkpoint worker, which no
// frame waits for, is counted apart.
// Targets: 0 allocations and 0 statements per frame in both scenes.
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <sqlite3.h>
#include <unistd.h>

#include "alloc_counter.h"
#include "bench_support.h"
#include "sql_counter.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace {

namespace fs = std::filesystem;

constexpr float frame_seconds = 1.f / 60.f;
// 30 s: level 1's opening voice lines (sounds started once) are over by then.
constexpr int warm_up_frames = 1800;
constexpr int measured_frames = 2000;


fs::path scratch() { return bench::scratch_dir("fps-steady-bench"); }

struct Measured {
    bench::Frames frames;
    long long statements = 0;
    long long worker_statements = 0;
    bool counter_live = false; // a changed key was seen as statements: the count works
};
Measured empty_result, menu_result, level_result;

void run(benchmark::State& state, const char* scene, const char* file, Measured& out) {
    // A new player: no preference file yet.
    engine::Engine e(engine::EngineConfig{
        .prefs_path = (scratch() / file).string(), .seed = 1, .log_echo = false});
    if (!e.prefs().persistent()) {
        state.SkipWithError("the preference file did not open");
        return;
    }
    if (scene && !e.scenes().load_now(scene)) {
        state.SkipWithError(fmt::format("{} did not load", scene).c_str());
        return;
    }
    e.run_frames(warm_up_frames, frame_seconds);
    for (auto _ : state) {
        const long long before = bench::sql::frame_statements(), worker_before = bench::sql::worker_statements();
        bench::time_frames(out.frames, measured_frames, [&] { e.step(frame_seconds); }, bench::allocations,
                           bench::trace_allocations_from_here);
        out.statements += bench::sql::frame_statements() - before;
        out.worker_statements += bench::sql::worker_statements() - worker_before;
    }
    const long long before = bench::sql::frame_statements();
    e.prefs().set_int("bench_probe", 1);
    e.step(frame_seconds);
    out.counter_live = bench::sql::frame_statements() > before;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
    state.counters["sql_per_frame"] =
        out.frames.count() ? static_cast<double>(out.statements) / out.frames.count() : 0.0;
}

void empty_frame(benchmark::State& state) { run(state, nullptr, "empty.db", empty_result); }
void main_menu_frame(benchmark::State& state) { run(state, "MainMenu", "menu.db", menu_result); }
void level_1_frame(benchmark::State& state) { run(state, "GamePlay 1", "level.db", level_result); }

BENCHMARK(empty_frame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(main_menu_frame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(level_1_frame)->Iterations(1)->Unit(benchmark::kMillisecond);

bool report(const char* name, const Measured& m, double empty_us) {
    const int n = m.frames.count();
    if (n == 0) {
        std::printf("%s: did not run\n", name);
        return false;
    }
    const double sql = static_cast<double>(m.statements) / n;
    const double median = bench::median(m.frames.cpu_us);
    std::printf("%s: %d frames, median %.2f us (%.2fx the empty frame); heap allocations per frame %.2f (%d frames "
                "allocating); SQL statements per frame %.2f (the count %s a changed key); %lld by the checkpoint "
                "worker meanwhile\n",
                name, n, median, empty_us > 0 ? median / empty_us : 0.0, m.frames.allocations_per_frame(),
                m.frames.frames_allocating, sql, m.counter_live ? "sees" : "does NOT see", m.worker_statements);
    const std::string what = name;
    bool ok = bench::figure((what + ": heap allocations per frame").c_str(), m.frames.allocations_per_frame(), "",
                            "<=", 0.0);
    ok = bench::figure((what + ": SQL statements per frame").c_str(), sql, "", "<=", 0.0) && ok;
    ok = bench::figure((what + ": the statement count sees a write").c_str(), m.counter_live) && ok;
    return ok;
}

} // namespace

int main(int argc, char** argv) {
    bench::sql::install();
    bench::count_library_allocations();
    const bool ran = bench::run_all(argc, argv).has_value();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    if (!ran) return 2;
    const double empty = bench::median(empty_result.frames.cpu_us);
    std::printf("empty frame median %.2f us\n", empty);
    const bool menu_ok = report("MainMenu", menu_result, empty);
    const bool level_ok = report("GamePlay 1, level 1", level_result, empty);
    std::printf("targets: 0 heap allocations and 0 SQL statements per steady frame in both scenes\n");
    return bench::verdict(menu_ok && level_ok);
}
