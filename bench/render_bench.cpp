// Drawing in a real window at 1280 x 720 (an X display when there is one,
// as under `xvfb-run`; SDL's offscreen driver when not), at the quality the
// game ships with (the engine's default level): an empty frame (the
// baseline: the same camera and sun as the stress scene, so it pays the
// same clears, shadow map, scaling and presenting, with nothing in view),
// the engine test scene, a stress scene of 2,000 mesh renderers, 500
// particles and a full UI canvas, and the shipped scenes a player sees:
// "MainMenu", level 1 of "GamePlay 1" and "Low Poly Arena". Each frame is
// finished on the GPU before the clock stops; a figure is the median of its
// frames. Targets: every shipped scene within 11 ms a frame, the stress
// scene within 16.7 ms. Measure pinned (`taskset -c 0-3`) and compare
// figures of one run only.
//
// Then, for the stress scene and the shipped scenes, the techniques that got
// them there, added one at a time (RENDER_BENCH_TECHNIQUES=0 skips that).
//
// Besides the time per frame each run reports, per frame:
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
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "platform/engine/engine.h"
#include "platform/prefs/preference_store.h"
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

    Rig(const std::string& scene_text, const std::string& scene_name, int level) {
        e = std::make_unique<engine::Engine>(engine::EngineConfig{.prefs_path = ":memory:", .seed = 1, .log_echo = false});
        engine::WindowOptions o;
        o.vsync = false;
        std::string error;
        window = engine::Window::open(*e, o, error);
        if (!window) {
            std::fprintf(stderr, "no window: %s\n", error.c_str());
            return;
        }
        // A player on a level ("GamePlay 1" opens the level the save names).
        e->prefs().set_int("level", level);
        std::string load_error;
        const bool loaded = !scene_name.empty()   ? e->scenes().load_now(scene_name, &load_error)
                            : !scene_text.empty() ? e->scenes().load_text_now(scene_text, "bench scene", &load_error)
                                                  : true;
        if (!loaded) {
            std::fprintf(stderr, "%s\n", load_error.c_str());
            window.reset();
            return;
        }
        // Warm: meshes, textures, texts and shadow maps made once, the
        // scene's opening moves (menus sliding in, monsters setting off) under way.
        for (int i = 0; i < warm_frames; ++i) frame();
    }

    static constexpr int warm_frames = 60;

    void frame() {
        e->step(1.f / 60.f);
        window->finish();
    }
};

constexpr int frames = 300;
// The arena's crowd is measured from this frame of its play (20 s in).
constexpr std::int64_t crowd_frame = 1200;

// One scene's rig at a time: each window has its own GL context, and the
// last one opened is the current one.
std::unique_ptr<Rig> rig;
std::string rig_of;

Rig& rig_for(const std::string& key, const std::string& scene_text, const std::string& scene_name, int level = 1) {
    if (!rig || rig_of != key) {
        rig.reset();
        rig = std::make_unique<Rig>(scene_text, scene_name, level);
        rig_of = key;
    }
    return *rig;
}

using Clock = std::chrono::steady_clock;

// Per scene: for the closing lines.
struct Measured {
    std::vector<double> frame_ms;
    double submit = 0, wait = 0, ours = 0;
    int level = -1;
};
std::map<std::string, Measured> measured;

double ms_since(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// ---- the techniques one by one ------------------------------------------------
// Each scene's frame again, from the renderer as it was (2x multisampling, a
// 2048 shadow map drawn every frame with four taps, draws in mesh order,
// everything drawn however small) adding one technique at a time, up to the
// shipped level. Measured in the same window, forward and then backward
// through the list twice, each figure the mean of the four medians, so a drift of
// the machine's load over the run does not pass for a technique's effect.
struct Variant {
    const char* label;
    engine::RenderTechniques use;
    engine::QualityLevel row;
};

std::vector<Variant> variants() {
    // The shipped "High" row as it was before these techniques.
    engine::QualityLevel row{"High (before)", 70.f, 2048, 0, 2, 3, 1.0f, true, 1.f, true, 0.f, 0};
    engine::RenderTechniques use;
    use.front_to_back = use.depth_prepass = use.keep_shadows = use.cull_small = use.cap_pixels = false;
    use.skip_white = use.direct_view = false;
    std::vector<Variant> out;
    out.push_back({"as it was", use, row});
    use.front_to_back = true;
    out.push_back({"+ nearest first", use, row});
    use.keep_shadows = true;
    out.push_back({"+ shadow maps kept while still", use, row});
    row.anti_aliasing = 0;
    out.push_back({"+ no multisampling", use, row});
    row.shadow_resolution = 1024;
    out.push_back({"+ 1024 shadow map", use, row});
    row.soft_shadows = false;
    out.push_back({"+ one shadow tap", use, row});
    use.cull_small = true;
    row.small_object_cull = 0.002f;
    out.push_back({"+ small far objects skipped", use, row});
    use.skip_white = true;
    out.push_back({"+ no texture read when none", use, row});
    use.direct_view = true;
    out.push_back({"+ view drawn into the frame", use, row});
    // Measured, and not shipped: slower here (see RenderTechniques).
    use.depth_prepass = true;
    out.push_back({"(+ depth pre-pass: not shipped)", use, row});
    return out;
}

constexpr int variant_frames = 60;
constexpr int rounds = 2;
// The arena's early stretch is left out: its crowd, measured later in the
// same play, is the heavier case.
const std::set<std::string> technique_rows{"stress_scene_frame", "main_menu", "gameplay_1_level_1",
                                          "low_poly_arena_crowd"};
// By scene, by variant: milliseconds a frame.
std::map<std::string, std::vector<double>> by_technique;

void run_variants(Rig& r, const char* name) {
    const auto list = variants();
    std::vector<double> sum(list.size(), 0.0);
    auto& rs = *r.e->system<engine::RenderSystem>();
    const auto measure = [&](std::size_t i) {
        rs.techniques() = list[i].use;
        rs.techniques().quality = &list[i].row;
        for (int k = 0; k < 5; ++k) r.frame(); // new targets and maps made
        std::vector<double> ms;
        for (int k = 0; k < variant_frames; ++k) {
            const auto t0 = Clock::now();
            r.frame();
            ms.push_back(ms_since(t0));
        }
        sum[i] += bench::median(ms);
    };
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t i = 0; i < list.size(); ++i) measure(i);
        for (std::size_t i = list.size(); i-- > 0;) measure(i);
    }
    rs.techniques() = {};
    for (double& v : sum) v /= 2.0 * rounds;
    by_technique[name] = sum;
}

void run(benchmark::State& state, Rig& r, const char* name) {
    if (!r.window) {
        state.SkipWithError("no window or no scene");
        return;
    }
    Measured& m = measured[name];
    m = {};
    for (auto _ : state) {
        const auto t0 = Clock::now();
        r.e->step(1.f / 60.f);
        const double submit = ms_since(t0);
        const auto t1 = Clock::now();
        r.window->finish();
        const double wait = ms_since(t1);
        m.frame_ms.push_back(submit + wait);
        m.submit += submit;
        m.wait += wait;
        m.ours += r.window->render_stats().prepare_ms;
    }
    const auto n = static_cast<double>(state.iterations());
    m.submit /= n;
    m.wait /= n;
    m.ours /= n;
    m.level = engine::quality_settings(*r.e).level();
    const engine::RenderStats& s = r.window->render_stats();
    state.counters["median_ms"] = bench::median(m.frame_ms);
    state.counters["submit_ms"] = m.submit;
    state.counters["wait_ms"] = m.wait;
    state.counters["ours_ms"] = m.ours;
    state.counters["drawn"] = s.drawn;
    state.counters["shadow"] = s.shadow_casters;
    state.counters["of"] = s.renderers;
    state.counters["draws"] = s.draw_calls;
    if (std::getenv("RENDER_BENCH_TECHNIQUES") == nullptr || std::string(std::getenv("RENDER_BENCH_TECHNIQUES")) != "0")
        if (technique_rows.count(name)) run_variants(r, name);
}

std::string empty_scene() { return std::string(R"({"name": "Empty", "objects": [)") + camera_and_sun + "\n  ]\n}"; }

void empty_frame(benchmark::State& state) { run(state, rig_for("empty", empty_scene(), {}), "empty_frame"); }
void engine_test_scene(benchmark::State& state) { run(state, rig_for("test", {}, "Engine Test"), "engine_test_scene"); }
void stress_scene_frame(benchmark::State& state) { run(state, rig_for("stress", stress_scene(), {}), "stress_scene_frame"); }
void main_menu_frame(benchmark::State& state) { run(state, rig_for("menu", {}, "MainMenu"), "main_menu"); }
void level_1_frame(benchmark::State& state) { run(state, rig_for("level", {}, "GamePlay 1"), "gameplay_1_level_1"); }
// The most enemies on one of the largest grounds, among the trenches' sandbag lines and bunker.
void level_23_frame(benchmark::State& state) {
    run(state, rig_for("level 23", {}, "GamePlay 1", 23), "gameplay_1_level_23");
}
void arena_frame(benchmark::State& state) { run(state, rig_for("arena", {}, "Low Poly Arena"), "low_poly_arena"); }
// Later in the same play: the bunnies have reached the player and crowd the view.
void arena_crowd_frame(benchmark::State& state) {
    Rig& r = rig_for("arena", {}, "Low Poly Arena");
    if (r.window && r.e->time().frame_count() < crowd_frame)
        while (r.e->time().frame_count() < crowd_frame) r.frame();
    run(state, r, "low_poly_arena_crowd");
}

// Fixed frame counts: every scene is measured over the same stretch of its play.
BENCHMARK(empty_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(engine_test_scene)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(stress_scene_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(main_menu_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(level_1_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(level_23_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(arena_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);
BENCHMARK(arena_crowd_frame)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(frames);

} // namespace

int main(int argc, char** argv) {
    // A real window where there is a display; SDL's offscreen driver (the
    // same software renderer) where there is none.
    if (!engine::display_available()) setenv("SDL_VIDEODRIVER", "offscreen", 0);
    if (!bench::run_all(argc, argv)) return 1;
    struct Row {
        const char* name;
        const char* label;
        double target_ms; // 0: no target (a baseline)
    };
    const Row rows[] = {
        {"empty_frame", "empty frame (baseline)", 0},
        {"engine_test_scene", "engine test scene", 0},
        {"stress_scene_frame", "stress scene", 16.7},
        {"main_menu", "MainMenu", 11},
        {"gameplay_1_level_1", "GamePlay 1, level 1", 11},
        {"gameplay_1_level_23", "GamePlay 1, level 23", 11},
        {"low_poly_arena", "Low Poly Arena", 11},
        {"low_poly_arena_crowd", "Low Poly Arena, crowd", 11},
    };
    bool ok = true, any = false;
    std::printf("median ms per frame at 1280x720, at the quality the game ships with:\n");
    for (const Row& r : rows) {
        const auto it = measured.find(r.name);
        if (it == measured.end() || it->second.frame_ms.empty()) {
            if (r.target_ms > 0) std::printf("  %-24s not run\n", r.label);
            continue;
        }
        any = true;
        const Measured& m = it->second;
        const double median = bench::median(m.frame_ms);
        const double p90 = bench::percentile(m.frame_ms, 0.9);
        const bool met = r.target_ms <= 0 || median <= r.target_ms;
        ok = ok && met;
        std::printf("  %-24s %6.2f ms (p90 %6.2f; %.2f submitting, %.2f waiting, %.3f ours), quality %d %-10s",
                    r.label, median, p90, m.submit, m.wait, m.ours, m.level,
                    engine::QualitySettings::level_name(m.level));
        if (r.target_ms > 0) std::printf("  target %5.1f ms  %s\n", r.target_ms, met ? "ok" : "MISSED");
        else std::printf("\n");
    }
    if (!by_technique.empty()) {
        std::printf("\nthe techniques one by one (ms a frame, each the mean of two forward and two backward passes):\n");
        std::printf("  %-32s", "");
        for (const Row& r : rows)
            if (by_technique.count(r.name)) std::printf(" %20s", r.label);
        std::printf("\n");
        const auto list = variants();
        for (std::size_t i = 0; i < list.size(); ++i) {
            std::printf("  %-32s", list[i].label);
            for (const Row& r : rows)
                if (auto it = by_technique.find(r.name); it != by_technique.end()) {
                    const double prev = i ? it->second[i - 1] : it->second[i];
                    std::printf(" %12.2f (%+5.2f)", it->second[i], it->second[i] - prev);
                }
            std::printf("\n");
        }
    }
    return bench::verdict(any && ok);
}
