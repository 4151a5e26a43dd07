// The Low Poly Arena at its busiest without a shot fired: 100 killer bunnies
// hunting the player on the navigation mesh and 300 props. Measured twice in
// the same run: with the game's components at work, and as the baseline with
// them switched off and a plain stand-in steering the same agents at the
// player. The difference is what the game logic costs a frame; target 2 ms.
// Heap allocations are counted over the game frames: target 0.
//
// Voice lines and the spawner make objects by design (a sound carrier per
// line, a bunny per spawn), so the bench keeps both quiet: the count is of
// the hunt itself, as the arena runs between those events.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <time.h>
#include <vector>

#include "effects/destory_simple.h"
#include "enemies/bunny_spawn.h"
#include "enemies/killer_bunny.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/scene/scene_manager.h"
#include "player/polygon_fps_controller.h"

namespace {
std::atomic<long long> allocations{0};
void* counted(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
void* counted_aligned(std::size_t n, std::align_val_t a) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (std::max<std::size_t>(n, 1) + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
void* lib_alloc(std::size_t n) {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n);
}
void* dt_alloc(std::size_t n, dtAllocHint) { return lib_alloc(n); }
void* rc_alloc(std::size_t n, rcAllocHint) { return lib_alloc(n); }
} // namespace

void* operator new(std::size_t n) { return counted(n); }
void* operator new[](std::size_t n) { return counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return counted_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return counted_aligned(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    return std::malloc(n ? n : 1);
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }

namespace {

using namespace engine;

constexpr float frame_seconds = 0.02f;
constexpr int bunny_count = 100;
constexpr int prop_count = 300;
constexpr int warm_up_frames = 300;
constexpr int measured_frames = 1500;
constexpr double logic_budget_us = 2000.0;

// Baseline stand-in: steers an agent at the player every frame, nothing else.
class Chase : public Component {
public:
    NavMeshAgent* agent = nullptr;
    GameObject* target = nullptr;
    void on_frame() override { agent->set_destination(target->position()); }
};

double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Arena {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 5, .log_echo = false}};
    int bunnies = 0, props = 0;
    bool ok = false;

    explicit Arena(bool game_logic) {
        if (!e.scenes().load_now("Low Poly Arena")) return;
        std::string error;
        TemplateRef bunny = e.scenes().find_template("Killer_Bunny", error);
        TemplateRef crate = e.scenes().find_template("Wood_Crate", error);
        if (!bunny || !crate) return;
        GameObject* player = e.find("Player");
        GameObject* monsters = e.find("Monsters");
        GameObject* props_root = e.find("Props");
        for (int i = static_cast<int>(monsters->child_count()); i < bunny_count; ++i) {
            const float x = -26.f + 5.2f * static_cast<float>(i % 11), z = 8.f + 2.f * static_cast<float>(i / 11);
            e.instantiate(bunny, {x, 0.f, z}, quat_identity, monsters);
        }
        for (int i = static_cast<int>(props_root->child_count()); i < prop_count; ++i) {
            const int k = i - 24;
            const float x = -28.f + 2.4f * static_cast<float>(k % 24), z = (k / 24) % 2 ? 25.f + 2.f * static_cast<float>(k / 48) : -28.f + 1.6f * static_cast<float>(k / 48);
            e.instantiate(crate, {x, 0.f, z}, quat_identity, props_root);
        }
        for (GameObject* m : monsters->children()) {
            auto* k = m->get_component<killer_bunny>();
            if (game_logic) {
                k->sound_next_ticks = 1 << 30; // set again at start-up: see on_start below
            } else {
                k->set_enabled(false);
                auto* c = m->add_component<Chase>();
                c->agent = m->get_component<NavMeshAgent>();
                c->target = player;
            }
            ++bunnies;
        }
        props = static_cast<int>(props_root->child_count());
        e.find("Bunny Spawner")->get_component<bunny_spawn>()->start_bunny_spawn = false;
        if (!game_logic) player->get_component<polygon_fps_controller>()->set_enabled(false);
        e.step(frame_seconds); // start-ups
        if (game_logic)
            for (GameObject* m : monsters->children()) m->get_component<killer_bunny>()->sound_next_ticks = 1 << 30;
        ok = true;
    }
};

struct Measured {
    std::vector<double> frame_us;
    long long allocations = 0;
    int frames = 0, bunnies = 0, props = 0, chasing = 0;
};
Measured game_result, base_result;

double median(std::vector<double> v) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void run(benchmark::State& state, bool game_logic, Measured& out) {
    Arena arena(game_logic);
    if (!arena.ok) {
        state.SkipWithError("the arena did not load");
        return;
    }
    for (int i = 0; i < warm_up_frames; ++i) arena.e.step(frame_seconds);
    out.frame_us.reserve(measured_frames);
    for (auto _ : state) {
        for (int i = 0; i < measured_frames; ++i) {
            const long long before = allocations.load(std::memory_order_relaxed);
            const double c0 = thread_cpu_us();
            arena.e.step(frame_seconds);
            out.frame_us.push_back(thread_cpu_us() - c0);
            out.allocations += allocations.load(std::memory_order_relaxed) - before;
        }
    }
    out.frames = static_cast<int>(out.frame_us.size());
    out.bunnies = arena.bunnies;
    out.props = arena.props;
    for (GameObject* m : arena.e.find("Monsters")->children())
        if (auto* k = m->get_component<killer_bunny>(); k && !k->Target_list.empty()) ++out.chasing;
    state.counters["allocs_per_frame"] = out.frames ? static_cast<double>(out.allocations) / out.frames : 0.0;
}

void baseline_arena(benchmark::State& state) { run(state, false, base_result); }
void game_arena(benchmark::State& state) { run(state, true, game_result); }

BENCHMARK(baseline_arena)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(game_arena)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    btAlignedAllocSetCustom(lib_alloc, std::free);
    dtAllocSetCustom(dt_alloc, std::free);
    rcAllocSetCustom(rc_alloc, std::free);
    if (!bench::run_all(argc, argv)) return 1;
    if (game_result.frames == 0 || base_result.frames == 0) {
        std::printf("the arena did not run\n");
        return bench::verdict(false);
    }
    const double game = median(game_result.frame_us), base = median(base_result.frame_us);
    const double logic = std::max(0.0, game - base);
    const double allocs = static_cast<double>(game_result.allocations) / game_result.frames;
    std::printf("arena, %d bunnies (%d hunting), %d props, %d frames: frame median %.0f us with the game, %.0f us "
                "baseline\n",
                game_result.bunnies, game_result.chasing, game_result.props, game_result.frames, game, base);
    std::printf("ratio to 2 ms budget: %.2f (target <= 1) game logic per frame (%.0f us)\n", logic / logic_budget_us,
                logic);
    std::printf("heap allocations per frame: %.2f (target 0)\n", allocs);
    return bench::verdict(logic <= logic_budget_us && game_result.allocations == 0);
}
