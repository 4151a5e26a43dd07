// The Low Poly Arena at its busiest without a shot fired: 100 killer bunnies
// hunting the player on the navigation mesh and 300 props. Measured twice in
// the same run: with the game's components at work, and as the baseline with
// them switched off and a plain stand-in steering the same agents at the
// player. The difference is what the game logic costs a frame; target 2 ms.
// Heap allocations are counted over the game frames: target 0.
//
// Voice lines and the spawner make objects by design (a sound carrier per
// line, a bunny per spawn), so the bench keeps both quiet: the count is of
// the hunt itself, as the arena runs between those events. The spawner has
// no cap (a bunny every spawn_ticks + 1 steps for as long as the arena runs),
// so with it on there is no steady state at all: the bench places its 100
// bunnies up front instead. Nor does the can that starts the fire pit go off:
// its flames kill the bunnies nearby, whose bodies are removed a while later,
// in the middle of the measured frames; that is damage dealt, not the hunt.
//
// The hunt does not settle either: the bunnies close in on the player, who
// stands still, and crowd round him. The physics world makes room for that
// crowd once the arena is in (see make_contact_room), so frames do not take
// memory while it forms. The crowd bites him; he is given health for far
// longer than the run, so the bites (and the HUD text they change) are
// measured and no death panel stops the game halfway. Two windows are measured, each against the baseline's
// same frames and under the same targets: the hunt, from 6 s to 36 s, and the
// crowd round the player once it has formed, from 60 s to 90 s.
// A trace of what a frame allocates: BENCH_ALLOC_TRACE=N (see alloc_counter.h).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>

#include "effects/destory_simple.h"
#include "effects/petrol_can.h"
#include "enemies/bunny_spawn.h"
#include "enemies/killer_bunny.h"
#include "platform/core/engine.h"
#include "platform/navigation/nav_mesh_agent.h"
#include "platform/physics/internal/block_pool.h"
#include "platform/scene/scene_manager.h"
#include "player/polygon_fps_controller.h"

namespace {

using namespace engine;

constexpr float frame_seconds = 0.02f;
constexpr int bunny_count = 100;
constexpr int prop_count = 300;
constexpr int warm_up_frames = 300;    // to 6 s
constexpr int measured_frames = 1500;  // each window: 30 s
constexpr int crowd_start_frame = 3000; // 60 s
constexpr double logic_budget_us = 2000.0;

// Baseline stand-in: steers an agent at the player every frame, nothing else.
class Chase : public Component {
public:
    NavMeshAgent* agent = nullptr;
    GameObject* target = nullptr;
    void on_frame() override { agent->set_destination(target->position()); }
};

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
            // Rows along the north and south walls, all inside them: a crate
            // left outside would fall for ever.
            const int k = i - 24;
            const float row = static_cast<float>(k / 48);
            const float x = -28.f + 2.4f * static_cast<float>(k % 24), z = (k / 24) % 2 ? 24.5f + 1.2f * row : -28.f + 1.6f * row;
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
        for (GameObject* p : props_root->children())
            if (auto* can = p->get_component<petrol_can>()) can->Straight_start = false;
        if (!game_logic) player->get_component<polygon_fps_controller>()->set_enabled(false);
        player->get_component<polygon_fps_controller>()->player_health = std::numeric_limits<int>::max();
        e.step(frame_seconds); // start-ups
        if (game_logic)
            for (GameObject* m : monsters->children()) m->get_component<killer_bunny>()->sound_next_ticks = 1 << 30;
        ok = true;
    }
};

struct Measured {
    bench::Frames hunt, crowd;
    int bunnies = 0, props = 0, chasing = 0;
    long long health_lost = 0; // to bites, over the whole run
};
Measured game_result, base_result;

void run(benchmark::State& state, bool game_logic, Measured& out) {
    Arena arena(game_logic);
    if (!arena.ok) {
        state.SkipWithError("the arena did not load");
        return;
    }
    for (int i = 0; i < warm_up_frames; ++i) arena.e.step(frame_seconds);
    const auto step = [&] { arena.e.step(frame_seconds); };
    if (std::getenv("BENCH_ALLOC_TRACE")) std::fprintf(stderr, "==== %s frames\n", game_logic ? "game" : "baseline");
    for (auto _ : state) {
        bench::time_frames(out.hunt, measured_frames, step, bench::allocations, bench::trace_allocations_from_here);
        bench::stop_tracing();
        for (int i = warm_up_frames + measured_frames; i < crowd_start_frame; ++i) step();
        if (std::getenv("BENCH_ALLOC_TRACE"))
            std::fprintf(stderr, "==== %s frames round the player\n", game_logic ? "game" : "baseline");
        bench::time_frames(out.crowd, measured_frames, step, bench::allocations, bench::trace_allocations_from_here);
        bench::stop_tracing();
    }
    out.bunnies = arena.bunnies;
    out.props = arena.props;
    out.health_lost = std::numeric_limits<int>::max() -
                      static_cast<long long>(arena.e.find("Player")->get_component<polygon_fps_controller>()->player_health);
    for (GameObject* m : arena.e.find("Monsters")->children())
        if (auto* k = m->get_component<killer_bunny>(); k && !k->Target_list.empty()) ++out.chasing;
    state.counters["allocs_per_frame"] = out.hunt.allocations_per_frame();
    state.counters["crowd_allocs_per_frame"] = out.crowd.allocations_per_frame();
}

void baseline_arena(benchmark::State& state) { run(state, false, base_result); }
void game_arena(benchmark::State& state) { run(state, true, game_result); }

BENCHMARK(baseline_arena)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(game_arena)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::count_library_allocations();
    if (!bench::run_all(argc, argv)) return 1;
    if (game_result.crowd.count() == 0 || base_result.crowd.count() == 0) {
        std::printf("the arena did not run\n");
        return bench::verdict(false);
    }
    std::printf("arena, %d bunnies (%d hunting at the end), %d props, %d frames a window\n", game_result.bunnies,
                game_result.chasing, game_result.props, game_result.hunt.count());
    std::printf("the player lost %lld health to bites\n", game_result.health_lost);
    bool ok = true;
    const auto window = [&](const char* name, const bench::Frames& game_frames, const bench::Frames& base_frames) {
        const double game = bench::median(game_frames.cpu_us), base = bench::median(base_frames.cpu_us);
        const double logic = std::max(0.0, game - base);
        std::printf("%s: frame median %.0f us with the game, %.0f us baseline\n", name, game, base);
        std::printf("  ratio to 2 ms budget: %.2f (target <= 1) game logic per frame (%.0f us)\n",
                    logic / logic_budget_us, logic);
        std::printf("  heap allocations per frame: %.3f (%lld in %d frames, target 0); %.3f in the baseline\n",
                    game_frames.allocations_per_frame(), static_cast<long long>(game_frames.allocations),
                    game_frames.count(), base_frames.allocations_per_frame());
        ok = ok && logic <= logic_budget_us && game_frames.allocations == 0;
    };
    window("the hunt, 6-36 s", game_result.hunt, base_result.hunt);
    window("round the player, 60-90 s", game_result.crowd, base_result.crowd);
    return bench::verdict(ok);
}
