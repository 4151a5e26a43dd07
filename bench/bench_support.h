#pragma once
// What every benchmark here shares: run the registered benchmarks, keep each
// one's CPU and wall-clock time per iteration (in the time unit it is
// registered with) by name, so main() can work out its ratio to the baseline
// measured in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace bench {

using Times = std::map<std::string, double>;

class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) {
                cpu[r.benchmark_name()] = r.GetAdjustedCPUTime();
                real[r.benchmark_name()] = r.GetAdjustedRealTime();
            }
        ConsoleReporter::ReportRuns(runs);
    }
    Times cpu, real;
};

struct Results {
    Times cpu;  // CPU time per iteration
    Times real; // wall-clock time per iteration (what a loading screen waits)
};

// Runs what the command line selects; none on an unknown argument.
inline std::optional<Results> run_all(int& argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return std::nullopt;
    TimesReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return Results{reporter.cpu, reporter.real};
}

// This thread's CPU time, us: what a frame cost the engine, whatever else the
// machine is doing meanwhile.
inline double thread_cpu_us() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

// Per-frame measurements of a run of frames.
struct Frames {
    std::vector<double> cpu_us;  // this thread's CPU time
    std::vector<double> wall_us; // wall clock (holds other programs' time slices too)
    long long allocations = 0;
    int frames_allocating = 0; // frames with at least one allocation
    int count() const { return static_cast<int>(cpu_us.size()); }
    double allocations_per_frame() const { return count() ? static_cast<double>(allocations) / count() : 0.0; }
};

// Runs `frames` calls of step(), timing each and counting what it allocates
// with allocation_count() (bench::allocations from alloc_counter.h, or
// nullptr to count nothing). Only the step itself is inside the count.
// before_first() runs once everything here is in place, just before the
// first step (bench::trace_allocations_from_here, to trace only frames).
template <class Step>
void time_frames(Frames& out, int frames, Step&& step, long long (*allocation_count)() = nullptr,
                 void (*before_first)() = nullptr) {
    out.cpu_us.reserve(out.cpu_us.size() + static_cast<std::size_t>(frames));
    out.wall_us.reserve(out.wall_us.size() + static_cast<std::size_t>(frames));
    if (before_first) before_first();
    for (int i = 0; i < frames; ++i) {
        const long long before = allocation_count ? allocation_count() : 0;
        const double c0 = thread_cpu_us();
        const auto t0 = std::chrono::steady_clock::now();
        step();
        const auto t1 = std::chrono::steady_clock::now();
        const double c1 = thread_cpu_us();
        const long long made = allocation_count ? allocation_count() - before : 0;
        out.allocations += made;
        out.frames_allocating += made > 0 ? 1 : 0;
        out.cpu_us.push_back(c1 - c0);
        out.wall_us.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
}

// The value at fraction q (0.5 = median, 1 = max) of the sorted values.
inline double percentile(std::vector<double> v, double q) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto i = static_cast<std::size_t>(
        std::min<double>(static_cast<double>(v.size()) - 1, q * static_cast<double>(v.size())));
    return v[i];
}
inline double median(std::vector<double> v) { return percentile(std::move(v), 0.5); }

// One judged figure, on a line of its own that ./bench.sh gathers into its
// summary:
//   FIGURE <what> = <value> <unit> (target <op> <limit>) PASS|MISS
// `what` names the benchmark's measure plainly ("arena: heap allocations per
// frame"). Returns whether the target is met, for the benchmark's verdict.
inline bool figure(const char* what, double value, const char* unit, const char* op, double limit) {
    const std::string o = op;
    const bool ok = o == "<=" ? value <= limit : o == "<" ? value < limit : o == ">=" ? value >= limit
                    : o == ">" ? value > limit : value == limit;
    const char* sep = *unit ? " " : "";
    std::printf("FIGURE %s = %.4g%s%s (target %s %.4g%s%s) %s\n", what, value, sep, unit, op, limit, sep, unit,
                ok ? "PASS" : "MISS");
    return ok;
}
// A figure that is a yes or no (the run happened, answers agree).
inline bool figure(const char* what, bool ok) {
    std::printf("FIGURE %s = %s (target yes) %s\n", what, ok ? "yes" : "no", ok ? "PASS" : "MISS");
    return ok;
}

// The last line of every benchmark, and its exit code: 1 on a missed target.
inline int verdict(bool ok) {
    std::printf("%s\n", ok ? "ok" : "TARGET MISSED");
    return ok ? 0 : 1;
}

} // namespace bench
