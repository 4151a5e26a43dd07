// Loading a generated 5,000-object scene file (500 roots of 9 children
// each, two components per object with fields and references) from a temp
// assets root through SceneManager::load_now. Target: under 100 ms.
// Baseline, for scale: nlohmann::json::parse of the same text.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "platform/engine/engine.h"
#include "platform/core/registry.h"
#include "platform/scene/scene_manager.h"

namespace {

// The keys that object_json writes for this component are the strings its ENGINE_COMPONENT block
// binds to these members, so a renamed or added field has to change in all three places. BenchLink
// follows the same pattern.
class BenchMover : public engine::Component {
public:
    float speed = 0.f;
    int count = 0;
    engine::vec3 offset{0.f};
    std::string label;
    engine::Ref<engine::GameObject> target;
};

class BenchLink : public engine::Component {
public:
    engine::Ref<BenchMover> other;
    std::vector<engine::Ref<engine::GameObject>> targets;
    engine::vec4 tint{1.f};
    bool flag = false;
};

constexpr int roots = 500;
constexpr int children_per_root = 9;
constexpr int object_count = roots * (1 + children_per_root);

// Derives the varied values from i, so the text is the same on every run: i = 123 gives tag T4,
// position [23, 0, 1], rotation 231, speed 3.5 and count 123. The children text is spliced in raw
// after the components array, so it must be empty or start with its own comma.
std::string object_json(const std::string& name, int i, const std::string& target, const std::string& buddy,
                        const std::string& children) {
    return fmt::format(
        R"({{"name": "{}", "tag": "T{}", "position": [{}, 0, {}], "rotation": [0, {}, 0],
  "components": [
    {{"type": "BenchMover", "speed": {}.5, "count": {}, "offset": [1, 2, 3], "label": "obj {}", "target": "{}"}},
    {{"type": "BenchLink", "other": "{}", "targets": ["{}", "{}"], "tint": [0.5, 0.5, 1, 1], "flag": true}}
  ]{}}})",
        name, i % 7, i % 100, i / 100, (i * 37) % 360, i % 10, i, i, target, buddy, target, buddy, children);
}

// Every root refers to the next root and to one of its own children.
std::string generate_scene() {
    std::string out = R"({"name": "Big", "objects": [)";
    for (int r = 0; r < roots; ++r) {
        const std::string root = fmt::format("Root{}", r);
        // The modulo wraps Root499 back to Root0, so every target exists. The other roots point at
        // an object that comes later in the text.
        const std::string next = fmt::format("Root{}", (r + 1) % roots);
        std::string children = R"(, "children": [)";
        for (int c = 0; c < children_per_root; ++c) {
            // Child names repeat under every root, so references use the full path while the
            // object itself is named only "Child0" and so on.
            const std::string child = fmt::format("{}/Child{}", root, c);
            const std::string sibling = fmt::format("{}/Child{}", root, (c + 1) % children_per_root);
            // Root 12 takes number 120 and its children 121 to 129. More than nine children per
            // root would make these numbers overlap with the next root's.
            children += object_json(fmt::format("Child{}", c), r * 10 + c + 1, next, sibling, "");
            if (c + 1 < children_per_root) children += ",\n";
        }
        children += "]";
        out += object_json(root, r * 10, next, root + "/Child0", children);
        if (r + 1 < roots) out += ",\n";
    }
    out += "]}";
    return out;
}

struct Assets {
    std::filesystem::path root;
    std::string text;
    Assets() {
        std::string pattern = (std::filesystem::temp_directory_path() / "scene_bench_XXXXXX").string();
        // mkdtemp overwrites the X's in place, so pattern holds the real directory name
        // afterwards.
        if (!mkdtemp(pattern.data())) std::abort();
        root = pattern;
        std::filesystem::create_directories(root / "scenes");
        text = generate_scene();
        // The unnamed stream is destroyed at the end of the statement, which flushes and closes
        // the file before anything loads it.
        std::ofstream(root / "scenes" / "scenes.json") << R"({"first": "Big", "scenes": {"Big": "big.json"}})";
        std::ofstream(root / "scenes" / "big.json", std::ios::binary) << text;
    }
    ~Assets() {
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
};

Assets& assets() {
    // Built on the first call, outside both timed loops, then shared by the benchmarks and main
    // until the process exits.
    static Assets a;
    return a;
}

// Starts true and is only ever cleared, so one bad iteration fails the whole run.
bool loaded_right = true;

void load_scene_file(benchmark::State& state) {
    engine::Engine e(engine::EngineConfig{
        .prefs_path = ":memory:", .seed = 1, .assets_root = assets().root, .log_echo = false});
    for (auto _ : state) {
        if (!e.scenes().load_now("Big")) {
            state.SkipWithError("load failed");
            loaded_right = false;
            break;
        }
        state.PauseTiming();
        // An exact match needs a world with nothing left from the previous iteration, hence the
        // teardown below.
        if (e.object_count() != static_cast<std::size_t>(object_count)) loaded_right = false;
        // Back to an empty world, outside the timing.
        e.destroy_scene_objects();
        e.step(0.f);
        state.ResumeTiming();
    }
}

void json_parse_only(benchmark::State& state) {
    const std::string& text = assets().text;
    for (auto _ : state) {
        // doc is destroyed inside the loop, so the baseline includes freeing the tree as well as
        // building it.
        auto doc = nlohmann::json::parse(text);
        benchmark::DoNotOptimize(doc);
    }
}

BENCHMARK(load_scene_file)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(json_parse_only)->Unit(benchmark::kMillisecond)->MinTime(1.0);

} // namespace

ENGINE_COMPONENT(BenchMover, "BenchMover") {
    t.field("speed", &BenchMover::speed);
    t.field("count", &BenchMover::count);
    t.field("offset", &BenchMover::offset);
    t.field("label", &BenchMover::label);
    t.field("target", &BenchMover::target);
}

ENGINE_COMPONENT(BenchLink, "BenchLink") {
    t.field("other", &BenchLink::other);
    t.field("targets", &BenchLink::targets);
    t.field("tint", &BenchLink::tint);
    t.field("flag", &BenchLink::flag);
}

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    const bench::Times& ms = times->real;
    // MinTime adds a suffix to the reported name, so both forms are tried. With no load timing,
    // the exit code rests on loaded_right alone.
    if (!ms.count("load_scene_file/min_time:1.000") && !ms.count("load_scene_file")) return loaded_right ? 0 : 1;
    auto get = [&](const std::string& n) {
        // Matches by prefix, which finds a name with or without its suffix; 0.0 means that
        // benchmark has no result.
        for (const auto& [k, v] : ms)
            if (k.rfind(n, 0) == 0) return v;
        return 0.0;
    };
    const double load = get("load_scene_file");
    const double parse = get("json_parse_only");
    std::printf("scene: %d objects, %zu bytes of JSON\n", object_count, assets().text.size());
    std::printf("load: %.2f ms (target < 100); json::parse alone: %.2f ms\n", load, parse);
    if (parse > 0) std::printf("ratio: %.2f (for scale; the target is the absolute time) load vs parse\n", load / parse);
    bool ok = bench::figure("scene load", load, "ms", "<", 100.0);
    // figure() stands before && so that it still runs when the time target was missed.
    ok = bench::figure("the scene loaded as generated", loaded_right) && ok;
    if (!loaded_right) std::printf("the scene did not load as generated\n");
    return bench::verdict(ok);
}
