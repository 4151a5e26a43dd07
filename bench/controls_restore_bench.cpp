// The saved control layout per frame: the eleven in-play controls with their
// restore components and the eleven customisation copies with their drag
// components (22 restores a frame, each reading its flag and three axes),
// all customised in a preference file on disk, as a player's phone has them
// after rearranging every control.
//
// Three engines, each with its own copy of that file, stepped in the same run:
// the empty frame (no scene), the same canvas and controls without the layout
// components, and the full layout. The layout's cost is the difference of the
// last two. Over the measured frames, once warm, the full layout must make no
// heap allocation and run no SQL statement on the frame's thread (a trace hook
// on every connection the store opens; the checkpoint worker's statements,
// which no frame waits for, are shown apart).
// Targets: 0 allocations and 0 statements per frame; the 22 restores under
// 20 us a frame over the same controls without them.
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <sqlite3.h>
#include <unistd.h>

#include "alloc_counter.h"
#include "bench_support.h"
#include "sql_counter.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"
#include "state/saved_keys.h"

namespace {

namespace fs = std::filesystem;
using engine::vec3;

constexpr float frame_seconds = 0.02f;
constexpr int warm_up_frames = 200;
constexpr int measured_frames = 4000;
constexpr double layout_budget_us = 20.0;


// ---- the scene ------------------------------------------------------------------

fs::path scratch() { return bench::scratch_dir("fps-controls-bench"); }

// Where control i is saved: clear of both panels' scene places, so a restore
// that did nothing shows.
vec3 saved_place(std::size_t i) { return {300.f + 61.f * static_cast<float>(i), 333.f, 0.f}; }

// The play panel and the (open) customisation panel as the match scene builds
// them: each control a sized image (the in-play ones buttons too), with its
// restore or drag component when `layout`.
std::string scene_text(bool layout) {
    std::string play, edit;
    for (std::size_t i = 0; i < key::control_layout.size(); ++i) {
        const auto& k = key::control_layout[i];
        const std::string name(k.control);
        const float x = 80.f + 100.f * static_cast<float>(i);
        const std::string drop =
            layout ? fmt::format(R"(, {{"type": "{}", "{}": "Canvas/GamePlay/{}"}})", k.drop_component, name, name)
                   : "";
        const std::string drag = layout ? fmt::format(R"(, {{"type": "{}", "{}": "Canvas/Customization/{}"}})",
                                                      k.drag_component, name, name)
                                        : "";
        play += fmt::format(R"({}{{"name": "{}", "position": [{}, 620, 0], "components": [
            {{"type": "RectTransform", "width": 70, "height": 70}}, {{"type": "Image", "raycastTarget": true}},
            {{"type": "Button", "onClick": []}}{}]}})",
                            i ? ",\n" : "", name, x, drop);
        edit += fmt::format(R"({}{{"name": "{}", "position": [{}, 120, 0], "components": [
            {{"type": "RectTransform", "width": 70, "height": 70}}, {{"type": "Image", "raycastTarget": true}}{}]}})",
                            i ? ",\n" : "", name, x, drag);
    }
    return fmt::format(R"({{"objects": [
  {{"name": "Canvas", "components": [{{"type": "Canvas", "referenceWidth": 1280, "referenceHeight": 720}}],
   "children": [
    {{"name": "GamePlay", "children": [{}]}},
    {{"name": "Customization", "components": [{{"type": "RectTransform", "width": 1280, "height": 720}},
      {{"type": "Image", "raycastTarget": true}}, {{"type": "LayoutReset"}}], "children": [{}]}}
  ]}}
]}})",
                       play, edit);
}

// A preference file holding every control's saved place and flag.
std::string customised_file(const char* name) {
    const std::string path = (scratch() / name).string();
    engine::Log log;
    log.set_echo(false);
    engine::PreferenceStore store(path, log);
    for (std::size_t i = 0; i < key::control_layout.size(); ++i) {
        const auto& k = key::control_layout[i];
        const vec3 p = saved_place(i);
        store.set_string(k.flag, key::layout_flag_set);
        store.set_float(k.x, p.x);
        store.set_float(k.y, p.y);
        store.set_float(k.z, p.z);
    }
    if (!store.save()) std::fprintf(stderr, "could not save %s\n", path.c_str());
    return path;
}

enum class Scene { none, controls, layout };

struct Rig {
    engine::Engine e;
    bool ok = false;
    std::string why;

    Rig(Scene scene, const char* file)
        : e(engine::EngineConfig{.prefs_path = customised_file(file), .seed = 1, .log_echo = false}) {
        if (!e.prefs().persistent()) {
            why = "the preference file did not open";
            return;
        }
        if (scene != Scene::none) {
            std::string error;
            if (!e.scenes().load_text_now(scene_text(scene == Scene::layout), "controls bench", &error)) {
                why = error;
                return;
            }
        }
        e.run_frames(warm_up_frames, frame_seconds);
        if (scene == Scene::layout) {
            // Both copies of every control stand at its saved place.
            for (std::size_t i = 0; i < key::control_layout.size(); ++i)
                for (const char* panel : {"Canvas/GamePlay/", "Canvas/Customization/"}) {
                    const std::string path = panel + std::string(key::control_layout[i].control);
                    const engine::GameObject* o = e.find_path(path);
                    if (!o || o->position() != saved_place(i)) {
                        why = path + " is not at its saved place";
                        return;
                    }
                }
        }
        ok = true;
    }
};

struct Measured {
    bench::Frames frames;
    long long statements = 0;        // on the frame's thread
    long long worker_statements = 0; // the checkpoint worker's, meanwhile
    bool counter_live = false; // a write was seen as statements: the count works
};
Measured empty_result, controls_result, layout_result;

void run(benchmark::State& state, Scene scene, const char* file, Measured& out) {
    Rig rig(scene, file);
    if (!rig.ok) {
        state.SkipWithError(rig.why.c_str());
        return;
    }
    for (auto _ : state) {
        const long long before = bench::sql::frame_statements(), worker_before = bench::sql::worker_statements();
        bench::time_frames(out.frames, measured_frames, [&] { rig.e.step(frame_seconds); }, bench::allocations,
                           bench::trace_allocations_from_here);
        out.statements += bench::sql::frame_statements() - before;
        out.worker_statements += bench::sql::worker_statements() - worker_before;
    }
    // One changed key must reach the file as statements at the frame's end,
    // or a zero above proves nothing.
    const long long before = bench::sql::frame_statements();
    rig.e.prefs().set_int("bench_probe", 1);
    rig.e.step(frame_seconds);
    out.counter_live = bench::sql::frame_statements() > before;
    state.counters["allocs_per_frame"] = out.frames.allocations_per_frame();
    state.counters["sql_per_frame"] =
        out.frames.count() ? static_cast<double>(out.statements) / out.frames.count() : 0.0;
}

void empty_frame(benchmark::State& state) { run(state, Scene::none, "empty.db", empty_result); }
void controls_frame(benchmark::State& state) { run(state, Scene::controls, "controls.db", controls_result); }
void layout_frame(benchmark::State& state) { run(state, Scene::layout, "layout.db", layout_result); }

BENCHMARK(empty_frame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(controls_frame)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(layout_frame)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    bench::sql::install();
    const bool ran = bench::run_all(argc, argv).has_value();
    std::error_code ignored;
    fs::remove_all(scratch(), ignored);
    if (!ran) return 2;
    if (layout_result.frames.count() == 0 || controls_result.frames.count() == 0 ||
        empty_result.frames.count() == 0) {
        std::printf("a scene did not run\n");
        return bench::verdict(false);
    }
    const double empty = bench::median(empty_result.frames.cpu_us);
    const double controls = bench::median(controls_result.frames.cpu_us);
    const double layout = bench::median(layout_result.frames.cpu_us);
    const double cost = std::max(0.0, layout - controls);
    const int n = layout_result.frames.count();
    const double sql = static_cast<double>(layout_result.statements) / n;
    std::printf("%d frames each: frame median %.2f us empty, %.2f us with the 22 controls, %.2f us with their "
                "layout restores\n",
                n, empty, controls, layout);
    std::printf("ratio to the empty frame: %.2f with the layout, %.2f without it\n", layout / empty,
                controls / empty);
    std::printf("the 22 restores: %.2f us a frame (target < %.0f), %.3f us each\n", cost, layout_budget_us,
                cost / 22.0);
    std::printf("heap allocations per frame: %.2f (%d frames allocating; target 0)\n",
                layout_result.frames.allocations_per_frame(), layout_result.frames.frames_allocating);
    std::printf("SQL statements per frame: %.2f (target 0; the count %s a frame's write); %lld meanwhile by the "
                "store's checkpoint worker\n",
                sql, layout_result.counter_live ? "sees" : "does NOT see", layout_result.worker_statements);
    bool ok = bench::figure("the 22 control layout restores per frame", cost, "us", "<", layout_budget_us);
    ok = bench::figure("layout restores: heap allocations per frame", layout_result.frames.allocations_per_frame(),
                       "", "<=", 0.0) && ok;
    ok = bench::figure("layout restores: SQL statements per frame", sql, "", "<=", 0.0) && ok;
    ok = bench::figure("layout restores: the statement count sees a write", layout_result.counter_live) && ok;
    return bench::verdict(ok);
}
