// Frame-hook dispatch: Engine::step over 10,000 objects, each with one
// component that overrides only on_frame (a counter increment), against a
// plain loop of virtual on_frame() calls over the same components.
// Target: per component, the engine costs at most 2x the plain loop.
//
// The engine's fixed cost per frame (input latch, systems, end of frame) is
// measured on an engine with no components and subtracted, so the ratio is
// about dispatch alone; the frame is stepped with 0 s so that no physics step
// runs. The fixed cost is printed too.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/engine/engine.h"

namespace {

constexpr int component_count = 10'000;

class Counter : public engine::Component {
public:
    std::uint64_t frames = 0;
    void on_frame() override { ++frames; }
};

engine::EngineConfig quiet() { return engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

struct World {
    engine::Engine e{quiet()};
    std::vector<engine::Component*> components;
    explicit World(int n) {
        components.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i) components.push_back(e.create_object("C").add_component<Counter>());
        e.step(0.f); // start-ups out of the way
    }
};

World& full() {
    static World w(component_count);
    return w;
}
World& empty() {
    static World w(0);
    return w;
}

void engine_step_with_components(benchmark::State& state) {
    World& w = full();
    for (auto _ : state) w.e.step(0.f);
    state.counters["per_component_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * component_count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void engine_step_empty(benchmark::State& state) {
    World& w = empty();
    for (auto _ : state) w.e.step(0.f);
}

void plain_virtual_loop(benchmark::State& state) {
    World& w = full();
    const std::vector<engine::Component*>& v = w.components;
    for (auto _ : state) {
        for (engine::Component* c : v) c->on_frame();
        benchmark::ClobberMemory();
    }
    state.counters["per_component_ns"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * component_count,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(engine_step_with_components);
BENCHMARK(engine_step_empty);
BENCHMARK(plain_virtual_loop);

} // namespace

// Keeps the counters honest: every component ran every frame.
static bool every_component_ran() {
    const std::uint64_t first = static_cast<Counter*>(full().components.front())->frames;
    for (engine::Component* c : full().components)
        if (static_cast<Counter*>(c)->frames != first) return false;
    return first > 1;
}

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    const bench::Times& ns = times->cpu;
    if (!ns.count("engine_step_with_components") || !ns.count("engine_step_empty") ||
        !ns.count("plain_virtual_loop"))
        return 0; // filtered run: nothing to compare
    const double step = ns.at("engine_step_with_components");
    const double fixed = ns.at("engine_step_empty");
    const double loop = ns.at("plain_virtual_loop");
    const double engine_per = (step - fixed) / component_count;
    const double loop_per = loop / component_count;
    const double ratio = engine_per / loop_per;
    std::printf("fixed frame cost: %.0f ns (engine with no components)\n", fixed);
    std::printf("per component: engine %.2f ns, plain virtual loop %.2f ns\n", engine_per, loop_per);
    std::printf("ratio: %.2f (target <= 2) frame-hook dispatch vs plain virtual calls, %d components\n", ratio,
                component_count);
    bool ok = bench::figure("frame-hook dispatch / plain virtual calls", ratio, "", "<=", 2.0);
    ok = bench::figure("every component ran", every_component_ran()) && ok;
    return bench::verdict(ok);
}
