// One timed-sequence wait and resume: 10,000 sequences each looping
// `co_await next_frame()`, resumed by Scheduler::run_due once per frame.
// Target: under 100 ns per resume. Baseline, for scale: a loop of 10,000
// std::function calls that do the same increment.
// Also: sequences started, run to their end and collected, over and over,
// on the main thread and on a second thread with an engine's scheduler of
// its own (the frame pool is per thread): target, no allocation once warm.
#include <benchmark/benchmark.h>

#include "alloc_counter.h"
#include "bench_support.h"

#include <thread>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/sequence.h"

namespace {

constexpr int sequence_count = 10'000;

// Keeps a reference to the caller's counter across every suspension, so that counter must stay at
// its address for as long as the sequence lives. The loop has no exit; a sequence ends only when
// it is stopped from outside.
engine::Sequence ticking(std::uint64_t& n) {
    for (;;) {
        ++n;
        co_await engine::next_frame();
    }
}

struct Running {
    engine::Component owner; // a bare component is enough to own sequences
    engine::Scheduler scheduler;
    std::vector<std::uint64_t> counts = std::vector<std::uint64_t>(sequence_count, 0);
    std::int64_t frame = 0;
    Running() {
        // Each sequence holds a reference into counts, so the vector must not be resized after
        // this loop.
        for (auto& c : counts) scheduler.start(owner, ticking(c), 0.0, frame);
    }
    // The body runs before the members are destroyed, so the sequences are stopped while the
    // counters they refer to still exist.
    ~Running() { scheduler.stop_all(); scheduler.collect(); }
};

// The benchmark library may call sequence_resume several times. One shared instance keeps frame
// and counts in step across those calls, and lets main check the totals.
Running& running() {
    static Running r;
    return r;
}

void sequence_resume(benchmark::State& state) {
    Running& r = running();
    for (auto _ : state) {
        ++r.frame;
        r.scheduler.run_due(static_cast<double>(r.frame) * 0.02, r.frame);
    }
    // The inverted rate is elapsed seconds divided by resumes: 1,000 iterations in 0.5 s give 0.5
    // / 10,000,000, or 50 ns.
    state.counters["per_resume_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * sequence_count,
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void function_calls(benchmark::State& state) {
    std::vector<std::uint64_t> counts(sequence_count, 0);
    std::vector<std::function<void()>> calls;
    calls.reserve(sequence_count);
    // The lambdas capture elements by reference, so counts keeps its size while calls is in use.
    for (auto& c : counts) calls.emplace_back([&c] { ++c; });
    for (auto _ : state) {
        for (const auto& f : calls) f();
        benchmark::ClobberMemory();
    }
    benchmark::DoNotOptimize(counts.data());
    state.counters["per_call_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * sequence_count,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Starts `n` one-wait sequences, resumes them to their end and frees them.
engine::Sequence one_wait(std::uint64_t& n) {
    ++n;
    co_await engine::next_frame();
    ++n;
}

struct Churn {
    engine::Component owner;
    engine::Scheduler scheduler;
    std::uint64_t count = 0;
    std::int64_t frame = 0;
    void round(int n) {
        for (int i = 0; i < n; ++i) scheduler.start(owner, one_wait(count), 0.0, frame);
        ++frame;
        scheduler.run_due(static_cast<double>(frame) * 0.02, frame);
        scheduler.collect();
    }
};

constexpr int churn_per_round = 100;

// Allocations per started sequence over `rounds` warm rounds.
double churn_allocations(Churn& c, int rounds) {
    c.round(churn_per_round); // warm: the pool and the scheduler's slots
    const long long before = bench::allocations();
    for (int i = 0; i < rounds; ++i) c.round(churn_per_round);
    return static_cast<double>(bench::allocations() - before) / (static_cast<double>(rounds) * churn_per_round);
}

double main_thread_allocs = -1.0;

void sequence_start_finish(benchmark::State& state) {
    Churn c;
    c.round(churn_per_round);
    const long long before = bench::allocations();
    long long rounds = 0;
    for (auto _ : state) {
        c.round(churn_per_round);
        ++rounds;
    }
    main_thread_allocs = static_cast<double>(bench::allocations() - before) / (static_cast<double>(rounds) * churn_per_round);
    state.counters["allocs_per_start"] = main_thread_allocs;
    state.counters["per_start_ns"] = benchmark::Counter(static_cast<double>(state.iterations()) * churn_per_round,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

BENCHMARK(sequence_resume);
BENCHMARK(function_calls);
BENCHMARK(sequence_start_finish);

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;

    const bench::Times& ns = times->cpu;
    if (!ns.count("sequence_resume") || !ns.count("function_calls")) return 0;
    const double resume = ns.at("sequence_resume") / sequence_count;
    const double call = ns.at("function_calls") / sequence_count;
    // Every sequence resumed once per frame, none dropped.
    const Running& r = running();
    bool all = true;
    for (std::uint64_t c : r.counts) all = all && c == static_cast<std::uint64_t>(r.frame) + 1;
    std::printf("per resume: %.2f ns (target < 100); per std::function call: %.2f ns\n", resume, call);
    std::printf("ratio: %.2f (for scale; the target is the absolute time) resume vs std::function call\n",
                resume / call);
    // A second thread, its own scheduler and pool: warm, it allocates nothing either.
    double thread_allocs = -1.0;
    std::thread([&] {
        Churn c;
        thread_allocs = churn_allocations(c, 1000);
    }).join();
    std::printf("allocations per started sequence once warm: %.4f on the main thread, %.4f on a second thread "
                "(target 0)\n", main_thread_allocs, thread_allocs);
    bool ok = bench::figure("sequence resume", resume, "ns", "<", 100.0);
    ok = bench::figure("every sequence resumed every frame", all) && ok;
    ok = bench::figure("allocations per started sequence, main thread", main_thread_allocs, "", "<=", 0.0) && ok;
    ok = bench::figure("allocations per started sequence, second thread", thread_allocs, "", "<=", 0.0) && ok;
    if (!all) std::printf("a sequence missed a frame\n");
    return bench::verdict(ok);
}
