// Reading a preference every frame: PreferenceStore::get_int by a constant
// key, against a plain std::unordered_map<std::string, int> holding the same
// keys. Target: at most 2x the baseline, and no allocation.
//
// Baseline: find() with a std::string built once outside the loop, i.e. the
// map's cheapest possible lookup (hash + compare, nothing else). The ratio is
// taken against it. A second baseline that builds the std::string on every
// lookup, as code passing a string_view to a plain map must, is shown for
// scale only.
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"
#include <fmt/core.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// ---- fixtures -------------------------------------------------------------------

namespace {

constexpr std::string_view key = "score";
constexpr int key_count = 100;

std::vector<std::string> key_names() {
    std::vector<std::string> names;
    for (int i = 0; i < key_count - 1; ++i) names.push_back(fmt::format("setting_{}", i));
    names.emplace_back(key);
    return names;
}

engine::Log& quiet_log() {
    static engine::Log log = [] {
        engine::Log l;
        l.set_echo(false);
        return l;
    }();
    return log;
}

engine::PreferenceStore& store() {
    static engine::PreferenceStore s(":memory:", quiet_log());
    return s;
}

std::unordered_map<std::string, int>& plain_map() {
    static std::unordered_map<std::string, int> m = [] {
        std::unordered_map<std::string, int> out;
        int i = 0;
        for (const auto& n : key_names()) out[n] = i++;
        return out;
    }();
    return m;
}

void fill_store() {
    int i = 0;
    for (const auto& n : key_names()) {
        switch (i % 3) {
        case 0: store().set_int(n, i); break;
        case 1: store().set_float(n, static_cast<float>(i) * 0.5f); break;
        default: store().set_string(n, fmt::format("value {}", i)); break;
        }
        ++i;
    }
    store().set_int(key, 1234);
    store().end_frame();
}

void store_get_int(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(store().get_int(key));
}

void map_find_prebuilt_string(benchmark::State& state) {
    const std::string k(key);
    auto& m = plain_map();
    for (auto _ : state) {
        auto it = m.find(k);
        benchmark::DoNotOptimize(it == m.end() ? 0 : it->second);
    }
}

void map_find_building_string(benchmark::State& state) {
    auto& m = plain_map();
    for (auto _ : state) {
        auto it = m.find(std::string(key));
        benchmark::DoNotOptimize(it == m.end() ? 0 : it->second);
    }
}

BENCHMARK(store_get_int);
BENCHMARK(map_find_prebuilt_string);
BENCHMARK(map_find_building_string);

} // namespace

int main(int argc, char** argv) {
    fill_store();

    // Allocation check outside the timing, over many reads of the same key.
    int sink = 0;
    const long long before = bench::allocations();
    for (int i = 0; i < 1'000'000; ++i) sink += store().get_int(key);
    const long long during = bench::allocations() - before;
    benchmark::DoNotOptimize(sink);

    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    std::printf("allocations during reads: %lld (1000000 reads of \"%.*s\")\n", during, static_cast<int>(key.size()),
                key.data());
    const bench::Times& ns = times->cpu;
    bool ok = bench::figure("preference reads: heap allocations in 1000000 reads", static_cast<double>(during), "",
                            "<=", 0.0);
    if (ns.count("store_get_int") && ns.count("map_find_prebuilt_string")) {
        const double ratio = ns.at("store_get_int") / ns.at("map_find_prebuilt_string");
        std::printf("ratio: %.2f (target <= 2) store get_int vs unordered_map<std::string,int>::find(prebuilt "
                    "std::string)\n",
                    ratio);
        ok = bench::figure("preference read / unordered_map find", ratio, "", "<=", 2.0) && ok;
        if (ns.count("map_find_building_string"))
            std::printf("for scale: %.2f vs a lookup that builds its std::string each time\n",
                        ns.at("store_get_int") / ns.at("map_find_building_string"));
    }
    return bench::verdict(ok);
}
