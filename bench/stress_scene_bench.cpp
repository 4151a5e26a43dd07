// A busy level with no game logic in it, built as the game's chase is:
// chasers on a navigation mesh, each with a kinematic capsule body as the
// game's chasing enemies have, closing in on the player and packing round
// him as he walks a circle, through a field of loose props (three per
// chaser, at one per 2 m^2) that their bodies shove aside; 20 ray casts a
// frame. Run at 100, 200 and 512 chasers. Each frame is one Engine::step of
// 0.02 s (one physics step), timed on its own in the main thread's CPU time
// (the wall clock is shown too: on a shared machine it also holds other
// programs' time slices).
//
// Targets: at 100 chasers, engine time per frame at most 0.5 ms median and
// 1 ms at the 99th percentile; every chaser moves at every count (512
// included: none left idle for want of room in the crowd); the cost per
// chaser at 200 and at 512 no more than at 100, within a 10% noise margin
// (so the cost grows no faster than the number of chasers); and no heap
// allocations per frame.
//
// Allocations are counted here, not guessed: a counting operator new, and
// the allocation hooks of the physics and navigation libraries, which do not
// go through it. (A body falling asleep or waking moves between the physics
// library's two broad-phase trees, which keep one spare node each: that
// frame allocates a node. Once settled, nothing here does.)
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <LinearMath/btAlignedAllocator.h>
#include <DetourAlloc.h>
#include <RecastAlloc.h>

#include <algorithm>
#include <array>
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
constexpr std::array<int, 3> chaser_counts{100, 200, 512};
constexpr int props_per_chaser = 3;
constexpr float area_per_prop = 2.f; // m^2
constexpr float prop_size = 0.6f;    // m, a crate
constexpr int rays_per_frame = 20;
constexpr int warm_up_frames = 400;
constexpr int measured_frames = 2000;
constexpr int sample_every = 50; // frames between reads of where the chasers are
constexpr float golden_angle = 2.39996323f;
constexpr double median_budget_us = 500.0;
constexpr double p99_budget_us = 1000.0;
// Cost per chaser against the 100-chaser run: the run-to-run noise seen here
// is a few per cent.
constexpr double per_chaser_margin = 1.10;
// A chaser that covered this much ground (m) over the measured frames moved.
constexpr float moved_metres = 2.f;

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

// Point i of a sunflower spiral round `centre`, `area` m^2 to each point,
// the first `skip` points' disc left empty.
vec3 spiral(vec3 centre, int i, float area, int skip = 0) {
    const float r = std::sqrt(area / 3.14159265f * (static_cast<float>(i + skip) + 0.5f));
    const float a = golden_angle * static_cast<float>(i);
    return centre + vec3(r * std::cos(a), 0.f, r * std::sin(a));
}

struct Level {
    Engine e{EngineConfig{.prefs_path = ":memory:", .seed = 3, .log_echo = false}};
    std::vector<NavMeshAgent*> agents;
    std::vector<GameObject*> props;

    explicit Level(int chasers) {
        if (chasers == 0) return;
        GameObject& ground = e.create_object("Ground");
        ground.set_position({0.f, -0.5f, 0.f});
        auto* g = ground.add_component<BoxCollider>();
        g->size = {100.f, 1.f, 100.f};
        g->walkable = true;
        for (int i = 0; i < 4; ++i) { // a few walls to walk round, out past the props
            GameObject& w = e.create_object("Wall");
            w.set_position({i < 2 ? (i ? 42.f : -42.f) : 0.f, 1.f, i < 2 ? 0.f : (i == 2 ? 42.f : -42.f)});
            w.add_component<BoxCollider>()->size = i < 2 ? vec3{1.f, 2.f, 20.f} : vec3{20.f, 2.f, 1.f};
        }
        GameObject& player = e.create_object("Player");
        const vec3 start{12.f, 0.f, 0.f};
        player.set_position(start);
        player.add_component<Walker>();
        player.add_component<Gunner>();
        player.add_component<Camera>();
        GameObject& body = e.create_object("Body", &player);
        body.set_local_position({0.f, 1.f, 0.f});
        body.add_component<CapsuleCollider>();
        body.add_component<Rigidbody>()->isKinematic = true;
        // The chasers start packed round him, 1.5 m^2 each, and close in.
        std::vector<vec3> starts;
        for (int i = 0; i < chasers; ++i) {
            GameObject& o = e.create_object("Chaser" + std::to_string(i));
            starts.push_back(spiral(start, i, 1.5f, 12));
            o.set_position(starts.back());
            auto* agent = o.add_component<NavMeshAgent>();
            agent->radius = 0.45f;
            agent->avoidancePriority = i % 100;
            agent->stoppingDistance = 1.f; // in reach of the player
            auto* c = o.add_component<Chaser>();
            c->agent = agent;
            c->target = &player;
            agents.push_back(agent);
            GameObject& capsule = e.create_object("Body", &o);
            capsule.set_local_position({0.f, 0.9f, 0.f});
            auto* cc = capsule.add_component<CapsuleCollider>();
            cc->radius = 0.4f;
            cc->height = 1.8f;
            capsule.add_component<Rigidbody>()->isKinematic = true;
        }
        // Props all over the ground the chase crosses, clear of where a
        // chaser stands at the start (a crate inside a body is flung out).
        const int wanted = props_per_chaser * chasers;
        for (int i = 0; static_cast<int>(props.size()) < wanted; ++i) {
            const vec3 at = spiral(vec3(0.f), i, area_per_prop);
            const bool clear = std::none_of(starts.begin(), starts.end(), [&](vec3 s) {
                return glm::distance(s, at) < 0.4f + 0.5f * prop_size * 1.5f;
            });
            if (!clear) continue;
            GameObject& p = e.create_object("Prop");
            p.set_position(at + vec3(0.f, 0.5f * prop_size, 0.f));
            p.add_component<BoxCollider>()->size = vec3(prop_size);
            p.add_component<Rigidbody>()->mass = 5.f;
            props.push_back(&p);
        }
    }
};

struct Measured {
    int chasers = 0;
    bench::Frames frames;
    int on_mesh = 0;
    int moved = 0;        // chasers that covered moved_metres or more
    int props_pushed = 0; // props moved more than 0.5 m from where they were
};
std::array<Measured, chaser_counts.size()> busy;
Measured empty;

void run(benchmark::State& state, int chasers, Measured& out) {
    Level level(chasers);
    NavigationWorld& nav = *level.e.system<NavigationWorld>();
    for (int i = 0; i < warm_up_frames; ++i) level.e.step(frame_seconds);
    if (chasers && !nav.has_mesh()) {
        state.SkipWithError("no navigation mesh");
        return;
    }
    out = Measured{};
    out.chasers = chasers;
    std::vector<vec3> last(level.agents.size()), props_at(level.props.size());
    std::vector<float> walked(level.agents.size(), 0.f);
    for (std::size_t i = 0; i < level.agents.size(); ++i) last[i] = level.agents[i]->game_object().position();
    for (std::size_t i = 0; i < level.props.size(); ++i) props_at[i] = level.props[i]->position();
    for (auto _ : state)
        for (int done = 0; done < measured_frames; done += sample_every) {
            // Where the chasers are is read between timed frames.
            bench::time_frames(out.frames, sample_every, [&] { level.e.step(frame_seconds); }, bench::allocations,
                               done == 0 ? bench::trace_allocations_from_here : nullptr);
            for (std::size_t i = 0; i < level.agents.size(); ++i) {
                const vec3 p = level.agents[i]->game_object().position();
                walked[i] += glm::distance(p, last[i]);
                last[i] = p;
            }
        }
    bench::stop_tracing();
    for (std::size_t i = 0; i < level.agents.size(); ++i) {
        out.on_mesh += level.agents[i]->is_on_nav_mesh() ? 1 : 0;
        out.moved += walked[i] >= moved_metres ? 1 : 0;
    }
    for (std::size_t i = 0; i < level.props.size(); ++i)
        out.props_pushed += glm::distance(level.props[i]->position(), props_at[i]) > 0.5f ? 1 : 0;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
    state.counters["moved"] = out.moved;
}

void empty_frames(benchmark::State& state) { run(state, 0, empty); }
void stress_frames(benchmark::State& state) {
    const auto i = static_cast<std::size_t>(state.range(0));
    run(state, chaser_counts[i], busy[i]);
}

BENCHMARK(empty_frames)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(stress_frames)->DenseRange(0, static_cast<int>(chaser_counts.size()) - 1)->Iterations(1)->Unit(benchmark::kMillisecond);

// "<name>: <value> (target <t>) PASS|MISS"; returns whether it passed.
bool figure(const char* name, const std::string& value, const std::string& target, bool ok) {
    std::printf("%s: %s (target %s) %s\n", name, value.c_str(), target.c_str(), ok ? "PASS" : "MISS");
    return ok;
}

std::string fixed(double v, int digits) {
    char s[32];
    std::snprintf(s, sizeof s, "%.*f", digits, v);
    return s;
}

} // namespace

int main(int argc, char** argv) {
    bench::count_library_allocations();
    if (!bench::run_all(argc, argv)) return 1;
    const bool ran = std::all_of(busy.begin(), busy.end(), [](const Measured& m) { return m.frames.count() > 0; });
    if (!ran) {
        std::printf("the stress scene did not run at every count\n");
        return bench::verdict(false);
    }
    bool ok = true;
    std::vector<double> median(busy.size());
    long long allocations = 0;
    int frames = 0;
    for (std::size_t i = 0; i < busy.size(); ++i) {
        const Measured& m = busy[i];
        median[i] = bench::percentile(m.frames.cpu_us, 0.5);
        std::printf("%d chasers, %zu props (%d pushed), %d frames, engine CPU time: median %.0f us, p99 %.0f us, "
                    "max %.0f us; wall clock median %.0f us; %d on the mesh\n",
                    m.chasers, static_cast<std::size_t>(m.chasers * props_per_chaser), m.props_pushed, m.frames.count(),
                    median[i], bench::percentile(m.frames.cpu_us, 0.99), bench::percentile(m.frames.cpu_us, 1.0),
                    bench::percentile(m.frames.wall_us, 0.5), m.on_mesh);
        allocations += m.frames.allocations;
        frames += m.frames.count();
    }
    if (empty.frames.count())
        std::printf("for scale: an empty engine's frame takes %.1f us (median)\n", bench::percentile(empty.frames.cpu_us, 0.5));

    const double p99 = bench::percentile(busy[0].frames.cpu_us, 0.99);
    ok &= figure("stress 100 chasers, ms per frame (median)", fixed(median[0] / 1000.0, 3), "<= 0.5",
                 median[0] <= median_budget_us);
    ok &= figure("stress 100 chasers, ms per frame (p99)", fixed(p99 / 1000.0, 3), "<= 1", p99 <= p99_budget_us);
    for (std::size_t i = 1; i < busy.size(); ++i) {
        const std::string name = "stress " + std::to_string(busy[i].chasers) + " chasers, ms per frame (median)";
        std::printf("%s: %s\n", name.c_str(), fixed(median[i] / 1000.0, 3).c_str());
    }
    for (std::size_t i = 1; i < busy.size(); ++i) {
        const double ratio = (median[i] / busy[i].chasers) / (median[0] / busy[0].chasers);
        const std::string name = "stress cost per chaser, " + std::to_string(busy[i].chasers) + " vs 100";
        ok &= figure(name.c_str(), fixed(ratio, 2), "<= " + fixed(per_chaser_margin, 2), ratio <= per_chaser_margin);
    }
    for (const Measured& m : busy) {
        const std::string name = "stress " + std::to_string(m.chasers) + " chasers, chasers moved";
        ok &= figure(name.c_str(), std::to_string(m.moved), std::to_string(m.chasers), m.moved == m.chasers);
    }
    const double per_frame = frames ? static_cast<double>(allocations) / frames : 0.0;
    ok &= figure("stress heap allocations per frame", fixed(per_frame, 4), "0", allocations == 0);
    return bench::verdict(ok);
}
