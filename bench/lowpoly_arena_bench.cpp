// The Low Poly Arena as it ships: voice lines, the can that starts the fire
// pit and the spawner (with its cap) all at work. Two runs:
//
// - The arena as shipped: the scene as it loads, played for 20 minutes of
//   game time to warm up and 5 minutes measured. The player stands still;
//   every 40 s (half the spawner's pace, so the arena fills to the cap and
//   then waits for a death to spawn) a shot kills one living bunny, in turn in
//   the body and in the head (which comes off), so bunnies die, lie 12 s and
//   are removed while the spawner brings new ones. Heap allocations per
//   frame are counted: target 0.
// - The arena at its busiest: 100 killer bunnies hunting the player on the
//   navigation mesh and 300 props, measured twice in the same run: with the
//   game's components at work, and as the baseline with them switched off and
//   a plain stand-in steering the same agents at the player. The difference
//   is what the game logic costs a frame; target 2 ms. Heap allocations are
//   counted over the game frames: target 0.
//
// The busy arena's hunt does not settle: the bunnies close in on the player,
// who stands still, and crowd round him. The physics world makes room for
// that crowd once the arena is in (see make_contact_room), so frames do not
// take memory while it forms. Two windows are measured, each against the
// baseline's same frames and under the same targets: the hunt, from 6 s to
// 36 s, and the crowd round the player once it has formed, from 60 s to 90 s.
//
// In both runs the crowd bites the player; he is given health for far longer
// than the run, so the bites (and the HUD text they change) are measured and
// no death panel stops the game halfway.
// A trace of what a frame allocates: BENCH_ALLOC_TRACE=N (see alloc_counter.h).
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "effects/destory_simple.h"
#include "enemies/bunny_receive_dmg.h"
#include "effects/petrol_can.h"
#include "enemies/bunny_spawn.h"
#include "enemies/killer_bunny.h"
#include "packages/fps/hit_feedback.h"
#include "platform/engine/engine.h"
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
            if (!game_logic) {
                k->set_enabled(false);
                auto* c = m->add_component<Chase>();
                c->agent = m->get_component<NavMeshAgent>();
                c->target = player;
            }
            ++bunnies;
        }
        props = static_cast<int>(props_root->child_count());
        if (!game_logic) {
            // The baseline has no game: no spawns, no fire pit.
            e.find("Bunny Spawner")->get_component<bunny_spawn>()->start_bunny_spawn = false;
            for (GameObject* p : props_root->children())
                if (auto* can = p->get_component<petrol_can>()) can->Straight_start = false;
            player->get_component<polygon_fps_controller>()->set_enabled(false);
        }
        player->get_component<polygon_fps_controller>()->player_health = std::numeric_limits<int>::max();
        e.step(frame_seconds); // start-ups
        // The HUD's first grunt at a bite names its clip and object to the headless audio
        // recorder, once: a blow in the warm-up does that, as the first bite would.
        if (fps::HitFeedback* hud = fps::HitFeedback::instance.get(); hud && game_logic)
            hud->show_hurt(player->position() + player->forward(), player->position(), player->forward());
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

// ---- the arena as shipped ----------------------------------------------------------
constexpr int shipped_warm_up_frames = 60000; // 20 minutes
constexpr int shipped_frames = 15000;         // 5 minutes
constexpr int shot_every_frames = 2000;       // 40 s

struct Shipped {
    bench::Frames frames;
    int shots = 0, living_at_end = 0, bodies_at_end = 0, spawner_living = 0, spawner_cap = 0;
    PhaseTimes longest_phases;  // wall-clock parts of the longest frame, for where it went
    double longest_wall_us = 0;
    int longest_frame = 0;
};
Shipped shipped_result;

void shipped_arena(benchmark::State& state) {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 5, .log_echo = false}};
    if (!e.scenes().load_now("Low Poly Arena")) {
        state.SkipWithError("the arena did not load");
        return;
    }
    GameObject* player = e.find("Player");
    player->get_component<polygon_fps_controller>()->player_health = std::numeric_limits<int>::max();
    auto* spawner = e.find("Bunny Spawner")->get_component<bunny_spawn>();
    Shipped& out = shipped_result;
    int frame = 0;
    std::vector<killer_bunny*> living;
    living.reserve(256);
    // A shot's damage on a living bunny, through the part it hits, as shot
    // resolution deals it: 150 in the body kills; 60 on the head (doubled)
    // takes it off and kills.
    const auto shoot_one = [&] {
        living.clear();
        e.for_each_with_tag("Untagged", [&](GameObject& o) {
            if (auto* k = o.get_component<killer_bunny>(); k && !k->already_died) living.push_back(k);
        });
        if (living.empty()) return;
        killer_bunny* k = living[static_cast<std::size_t>(out.shots) % living.size()];
        GameObject* part = k->bones[static_cast<std::size_t>(out.shots % 2)].get();
        if (auto* r = part ? part->get_component<bunny_receive_dmg>() : nullptr) r->take_dmg(out.shots % 2 ? 60 : 150);
        ++out.shots;
    };
    const auto step = [&] {
        if (++frame % shot_every_frames == 0) shoot_one();
        e.step(frame_seconds);
    };
    const auto measured_step = [&] {
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count();
        if (us > out.longest_wall_us) {
            out.longest_wall_us = us;
            out.longest_phases = e.phase_times();
            out.longest_frame = frame;
        }
    };
    for (int i = 0; i < shipped_warm_up_frames; ++i) step();
    if (std::getenv("BENCH_ALLOC_TRACE")) std::fprintf(stderr, "==== the arena as shipped\n");
    for (auto _ : state) {
        bench::time_frames(out.frames, shipped_frames, measured_step, bench::allocations,
                           bench::trace_allocations_from_here);
        bench::stop_tracing();
    }
    e.for_each_with_tag("Untagged", [&](GameObject& o) {
        if (auto* k = o.get_component<killer_bunny>()) (k->already_died ? out.bodies_at_end : out.living_at_end) += 1;
    });
    out.spawner_living = spawner->living();
    out.spawner_cap = spawner->max_living;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
}

void baseline_arena(benchmark::State& state) { run(state, false, base_result); }
void game_arena(benchmark::State& state) { run(state, true, game_result); }

BENCHMARK(shipped_arena)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(baseline_arena)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(game_arena)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::count_library_allocations();
    if (!bench::run_all(argc, argv)) return 1;
    bool ok = true;
    if (const Shipped& r = shipped_result; r.frames.count() > 0) {
        std::printf("the arena as shipped, %d frames measured after %d: %d shots, %d bunnies alive at the end "
                    "(%d of the spawner's, cap %d), %d bodies lying\n",
                    r.frames.count(), shipped_warm_up_frames, r.shots, r.living_at_end, r.spawner_living,
                    r.spawner_cap, r.bodies_at_end);
        std::printf("  frame median %.0f us, longest %.0f us (CPU time)\n", bench::median(r.frames.cpu_us),
                    bench::percentile(r.frames.cpu_us, 1.0));
        std::printf("  %lld heap allocations in %d frames allocating\n", r.frames.allocations, r.frames.frames_allocating);
        const PhaseTimes& ph = r.longest_phases;
        std::printf("  longest frame (%d, %.0f us wall) in ms: input %.2f, physics %.2f, frame %.2f, sequences %.2f, "
                    "animation %.2f, after-frame %.2f, render %.2f, end %.2f\n",
                    r.longest_frame, r.longest_wall_us, ph.input, ph.physics, ph.frame, ph.sequences, ph.animation,
                    ph.after_frame, ph.render, ph.end);
        ok = bench::figure("arena as shipped: heap allocations per frame", r.frames.allocations_per_frame(), "",
                           "<=", 0.0) && ok;
        ok = bench::figure("arena as shipped: the spawner within its cap", r.spawner_living <= r.spawner_cap) && ok;
    }
    if (game_result.crowd.count() == 0 || base_result.crowd.count() == 0) {
        // Left out by a filter (--benchmark_filter=shipped), or failed.
        if (game_result.bunnies || base_result.bunnies) ok = bench::figure("busy arena: ran", false) && ok;
        return bench::verdict(ok);
    }
    std::printf("busy arena, %d bunnies (%d hunting at the end), %d props, %d frames a window\n", game_result.bunnies,
                game_result.chasing, game_result.props, game_result.hunt.count());
    std::printf("the player lost %lld health to bites\n", game_result.health_lost);
    const auto window = [&](const char* name, const bench::Frames& game_frames, const bench::Frames& base_frames) {
        const double game = bench::median(game_frames.cpu_us), base = bench::median(base_frames.cpu_us);
        const double logic = std::max(0.0, game - base);
        std::printf("%s: frame median %.0f us with the game, %.0f us baseline; %lld allocations in %d frames "
                    "(%.3f a frame in the baseline)\n",
                    name, game, base, static_cast<long long>(game_frames.allocations), game_frames.count(),
                    base_frames.allocations_per_frame());
        std::string what = std::string("busy arena, ") + name + ": game logic per frame";
        ok = bench::figure(what.c_str(), logic, "us", "<=", logic_budget_us) && ok;
        what = std::string("busy arena, ") + name + ": heap allocations per frame";
        ok = bench::figure(what.c_str(), game_frames.allocations_per_frame(), "", "<=", 0.0) && ok;
    };
    window("the hunt, 6-36 s", game_result.hunt, base_result.hunt);
    window("round the player, 60-90 s", game_result.crowd, base_result.crowd);
    return bench::verdict(ok);
}
