#pragma once
// What every benchmark here shares: run the registered benchmarks, keep each
// one's CPU and wall-clock time per iteration (in the time unit it is
// registered with) by name, so main() can work out its ratio to the baseline
// measured in the same run.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <optional>
#include <string>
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

// The last line of every benchmark, and its exit code: 1 on a missed target.
inline int verdict(bool ok) {
    std::printf("%s\n", ok ? "ok" : "TARGET MISSED");
    return ok ? 0 : 1;
}

} // namespace bench
