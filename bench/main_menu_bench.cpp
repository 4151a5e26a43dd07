// Main-menu logic per frame: the "MainMenu" scene with every panel built,
// stepped frame by frame, beside an engine with no scene at all. Its own
// frame hooks (menu controller, shop, countdown buttons, chests, control
// layout copies) are also timed alone, called directly.
// Target: the menu's frame hooks together cost under 0.1 ms a frame.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <vector>

#include "platform/core/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

engine::EngineConfig quiet() { return engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

struct Menu {
    engine::Engine e{quiet()};
    std::vector<engine::Component*> ticking;
    Menu() {
        if (!e.scenes().load_now("MainMenu")) std::fprintf(stderr, "MainMenu did not load\n");
        e.run_frames(3, 0.02f);
        for (engine::GameObject* root : e.root_objects())
            for (engine::Component* c : root->get_components_in_children<engine::Component>())
                if (c->is_active_and_enabled() && engine::has(c->hooks(), engine::Hook::frame))
                    ticking.push_back(c);
    }
};

Menu& menu() {
    static Menu m;
    return m;
}

void empty_frame(benchmark::State& state) {
    static engine::Engine e{quiet()};
    for (auto _ : state) e.step(0.02f);
}

void menu_frame(benchmark::State& state) {
    Menu& m = menu();
    for (auto _ : state) m.e.step(0.02f);
}

void menu_frame_hooks(benchmark::State& state) {
    Menu& m = menu();
    for (auto _ : state)
        for (engine::Component* c : m.ticking) c->on_frame();
    state.counters["components"] = static_cast<double>(m.ticking.size());
}

BENCHMARK(empty_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(menu_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(menu_frame_hooks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const auto r = bench::run_all(argc, argv);
    if (!r) return 2;
    const auto at = [&](const char* n) {
        const auto it = r->cpu.find(n);
        return it == r->cpu.end() ? -1.0 : it->second;
    };
    const double empty = at("empty_frame"), full = at("menu_frame"), hooks = at("menu_frame_hooks");
    if (empty < 0 || full < 0 || hooks < 0) return bench::verdict(true); // filtered run
    std::printf("menu frame %.1f us, empty frame %.1f us (ratio %.1f); menu hooks %.1f us (target < 100)\n", full,
                empty, full / empty, hooks);
    return bench::verdict(hooks < 100.0);
}
