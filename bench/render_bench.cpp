// Drawing on SDL's offscreen driver (Mesa's software renderer here) at
// 1280 x 720, quality level 2: an empty frame (the baseline: the same
// camera and sun as the stress scene, so it pays the same clears, shadow
// map, scaling and presenting, with nothing in view), the engine test scene,
// and a stress scene of 2,000 mesh renderers, 500 particles and a full UI
// canvas. Each frame is finished on the GPU before the clock stops.
// Target: the stress scene under 16.7 ms per frame.
//
// Besides the wall-clock time per frame each run reports, per frame:
// "submit_ms", the engine frame up to handing the last draw to the driver
// (game, our renderer and the driver's own vertex work on this thread);
// "wait_ms", the wait for the driver to finish drawing; "ours_ms", the
// renderer's own gathering, culling and grouping; and how many renderers
// were drawn, cast shadows and how many draw calls that took.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/render/render_system.h"
#include "platform/scene/scene_manager.h"
#include "platform/window/window.h"

namespace {

// The stress scene's camera and sun.
const char* camera_and_sun = R"(
    { "name": "Main Camera", "tag": "MainCamera", "position": [0, 12, -30], "rotation": [20, 0, 0],
      "components": [ { "type": "Camera", "farClipPlane": 150 } ] },
    { "name": "Sun", "rotation": [50, 30, 0], "components": [ { "type": "Light" } ] })";

std::string stress_scene() {
    std::string objects = std::string(camera_and_sun) + R"(,
    { "name": "Ground", "scale": [10, 1, 10], "components": [ { "type": "MeshRenderer", "mesh": "plane", "materials": ["#6a9a4a"] } ] })";
    const char* meshes[] = {"cube", "sphere", "cube", "cube"};
    const char* colours[] = {"#c04030", "#d0b040", "#8090a0", "#507040", "#a06030"};
    for (int i = 0; i < 2000; ++i)
        objects += fmt::format(
            R"(,
    {{ "name": "Prop {}", "position": [{}, 0.5, {}], "rotation": [0, {}, 0],
      "components": [ {{ "type": "MeshRenderer", "mesh": "{}", "materials": ["{}"] }} ] }})",
            i, (i % 50) * 2 - 50, (i / 50) * 2 - 20, (i * 37) % 360, meshes[i % 4], colours[i % 5]);
    // 500 particles in flight: ten fountains of 50.
    for (int i = 0; i < 10; ++i)
        objects += fmt::format(
            R"(,
    {{ "name": "Fountain {}", "position": [{}, 2, 0], "rotation": [-90, 0, 0],
      "components": [ {{ "type": "ParticleSystem", "startLifetime": 100, "startSpeed": 1, "startSize": 0.4,
                        "emissionRate": 0, "burstCount": 50, "maxParticles": 50, "gravityModifier": 0,
                        "startColor": [1, 0.6, 0.1, 1] }} ] }})",
            i, i * 8 - 36);
    // A canvas full of buttons with labels, as a busy menu has.
    std::string ui = R"(,
    { "name": "Canvas", "components": [ { "type": "Canvas" } ], "children": [)";
    for (int i = 0; i < 48; ++i) {
        ui += fmt::format(
            R"({}
      {{ "name": "Button {}", "position": [{}, {}, 0], "components": [
        {{ "type": "RectTransform", "width": 140, "height": 60 }}, {{ "type": "Image", "color": [0.15, 0.2, 0.3, 0.85] }},
        {{ "type": "Button" }} ], "children": [
        {{ "name": "Label", "components": [ {{ "type": "RectTransform", "width": 140, "height": 60 }},
          {{ "type": "Text", "text": "Item {}", "fontSize": 22, "color": [1, 1, 1, 1], "alignment": 4 }} ] }} ] }})",
            i ? "," : "", i, 100 + (i % 8) * 155, 90 + (i / 8) * 100, i);
    }
    ui += "\n    ] }";
    return R"({ "name": "Stress", "objects": [)" + objects + ui + "\n  ]\n}";
}

struct Rig {
    std::unique_ptr<engine::Engine> e;
    std::unique_ptr<engine::Window> window;

    explicit Rig(const std::string& scene_text, const std::string& scene_name = {}) {
        e = std::make_unique<engine::Engine>();
        engine::WindowOptions o;
        o.vsync = false;
        std::string error;
        window = engine::Window::open(*e, o, error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return;
        }
        engine::quality_settings(*e).set_level(2);
        if (!scene_name.empty()) e->scenes().load_now(scene_name);
        else if (!scene_text.empty()) e->scenes().load_text_now(scene_text, "bench scene");
        // Warm: meshes, textures, texts and shadow maps made once.
        for (int i = 0; i < 5; ++i) frame();
    }

    void frame() {
        e->step(1.f / 60.f);
        window->finish();
    }
};

using Clock = std::chrono::steady_clock;

// Per frame, by benchmark: for the closing lines.
struct Split {
    double submit = 0, wait = 0, ours = 0;
};
std::map<std::string, Split> splits;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

void run(benchmark::State& state, Rig& rig, const char* name) {
    if (!rig.window) {
        state.SkipWithError("no window");
        return;
    }
    double submit = 0, wait = 0, ours = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        rig.e->step(1.f / 60.f);
        submit += ms_since(t0);
        const auto t1 = Clock::now();
        rig.window->finish();
        wait += ms_since(t1);
        ours += rig.window->render_stats().prepare_ms;
    }
    const auto n = static_cast<double>(state.iterations());
    const engine::RenderStats& s = rig.window->render_stats();
    splits[name] = {submit / n, wait / n, ours / n};
    state.counters["submit_ms"] = submit / n;
    state.counters["wait_ms"] = wait / n;
    state.counters["ours_ms"] = ours / n;
    state.counters["drawn"] = s.drawn;
    state.counters["shadow"] = s.shadow_casters;
    state.counters["of"] = s.renderers;
    state.counters["draws"] = s.draw_calls;
}

void empty_frame(benchmark::State& state) {
    static Rig rig(std::string(R"({"name": "Empty", "objects": [)") + camera_and_sun + "\n  ]\n}");
    run(state, rig, "empty_frame");
}

void engine_test_scene(benchmark::State& state) {
    static Rig rig({}, "Engine Test");
    run(state, rig, "engine_test_scene");
}

void stress_scene_frame(benchmark::State& state) {
    static Rig rig(stress_scene());
    run(state, rig, "stress_scene_frame");
}

BENCHMARK(empty_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(engine_test_scene)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(stress_scene_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);

} // namespace

// A result by its benchmark's own name (the library adds "/min_time:..." and
// such to what it reports).
const double* find(const bench::Times& times, const std::string& name) {
    for (const auto& [full, value] : times)
        if (full.substr(0, full.find('/')) == name) return &value;
    return nullptr;
}

int main(int argc, char** argv) {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;
    const double* empty = find(times->real, "empty_frame");
    const double* engine_test = find(times->real, "engine_test_scene");
    const double* stress = find(times->real, "stress_scene_frame");
    if (!empty || !stress) return bench::verdict(false);
    std::printf("ms per frame at 1280x720, quality 2: empty %.2f, engine test scene %.2f, stress %.2f\n", *empty,
                engine_test ? *engine_test : 0.0, *stress);
    std::printf("ratio: %.1f stress / empty frame; target: stress under 16.7 ms\n", *stress / *empty);
    for (const char* name : {"empty_frame", "stress_scene_frame"}) {
        const Split& s = splits[name];
        std::printf("%s: %.2f ms submitting (engine frame and driver), %.2f ms waiting for the driver, %.3f ms of it "
                    "our renderer's own culling and grouping\n",
                    name, s.submit, s.wait, s.ours);
    }
    return bench::verdict(*stress < 16.7);
}
