// Main-menu logic per frame: the "MainMenu" scene with every panel built,
// stepped frame by frame, beside an engine with no scene at all; once as it
// opens and once with every panel and sub-panel switched on, so every
// countdown button, chest and control copy ticks too. The frame hooks of the
// open menu are also timed alone, called directly.
// Target: the fully open menu costs under 0.1 ms a frame more than the
// empty frame.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <vector>

#include "platform/engine/engine.h"
#include "platform/scene/scene_manager.h"

namespace {

engine::EngineConfig quiet() { return engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false}; }

void open_everything(engine::GameObject& o) {
    o.set_active(true);
    for (engine::GameObject* c : o.children()) open_everything(*c);
}

struct Menu {
    engine::Engine e{quiet()};
    std::vector<engine::Component*> ticking;
    explicit Menu(bool all_open) {
        if (!e.scenes().load_now("MainMenu")) std::fprintf(stderr, "MainMenu did not load\n");
        if (all_open) open_everything(*e.find_path("Canvas"));
        e.run_frames(3, 0.02f);
        for (engine::GameObject* root : e.root_objects())
            for (engine::Component* c : root->get_components_in_children<engine::Component>())
                if (c->is_active_and_enabled() && engine::has(c->hooks(), engine::Hook::frame))
                    ticking.push_back(c);
    }
};

Menu& menu() {
    static Menu m(false);
    return m;
}
Menu& open_menu() {
    static Menu m(true);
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

void open_menu_frame(benchmark::State& state) {
    Menu& m = open_menu();
    for (auto _ : state) m.e.step(0.02f);
}

void open_menu_frame_hooks(benchmark::State& state) {
    Menu& m = open_menu();
    for (auto _ : state)
        for (engine::Component* c : m.ticking) c->on_frame();
    state.counters["components"] = static_cast<double>(m.ticking.size());
}

BENCHMARK(empty_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(menu_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(open_menu_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(open_menu_frame_hooks)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    const auto r = bench::run_all(argc, argv);
    if (!r) return 2;
    const auto at = [&](const char* n) {
        const auto it = r->cpu.find(n);
        return it == r->cpu.end() ? -1.0 : it->second;
    };
    const double empty = at("empty_frame"), shut = at("menu_frame"), open = at("open_menu_frame"),
                 hooks = at("open_menu_frame_hooks");
    if (empty < 0 || shut < 0 || open < 0 || hooks < 0) return bench::verdict(true); // filtered run
    std::printf("empty frame %.1f us; menu as it opens %.1f us; every panel open %.1f us, %.1f us over the empty "
                "frame (target < 100), of which its frame hooks %.1f us\n",
                empty, shut, open, open - empty, hooks);
    return bench::verdict(bench::figure("main menu, every panel open, over the empty frame", open - empty, "us", "<", 100.0));
}
