// Writing preferences to the file: the end-of-frame flush of 10 dirty keys,
// and the store's longest time in 5,000 frames that each change a key.
// Targets: the flush and the store's time in its longest frame both under
// 2 ms. A journal write-back (checkpoint)
// inside a frame would show here as a frame of 10 ms or more every few
// hundred frames.
//
// Baseline for scale: the same 10 rows written by hand in one transaction
// with prepared statements on a bare SQLite connection in the same mode.
#include <benchmark/benchmark.h>
#include <fmt/core.h>
#include <sqlite3.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "platform/engine/engine.h"
#include "platform/core/log.h"
#include "platform/prefs/preference_store.h"

namespace {

namespace fs = std::filesystem;

fs::path scratch() {
    static const fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / fmt::format("fps-prefs-bench-{}", getpid());
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

std::vector<std::string> keys() {
    std::vector<std::string> k;
    for (int i = 0; i < 10; ++i) k.push_back(fmt::format("setting_{}", i));
    return k;
}

void store_flush_10_keys(benchmark::State& state) {
    engine::Log log;
    log.set_echo(false);
    engine::PreferenceStore store((scratch() / "flush.db").string(), log);
    const auto k = keys();
    int v = 0;
    for (auto _ : state) {
        for (const auto& key : k) store.set_int(key, ++v);
        store.end_frame();
    }
}

void raw_sqlite_10_rows(benchmark::State& state) {
    sqlite3* db = nullptr;
    sqlite3_open((scratch() / "raw.db").c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; "
                     "CREATE TABLE IF NOT EXISTS t(key TEXT PRIMARY KEY, v INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt *begin = nullptr, *commit = nullptr, *put = nullptr;
    sqlite3_prepare_v2(db, "BEGIN IMMEDIATE", -1, &begin, nullptr);
    sqlite3_prepare_v2(db, "COMMIT", -1, &commit, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO t VALUES(?1, ?2) ON CONFLICT(key) DO UPDATE SET v = excluded.v", -1, &put,
                       nullptr);
    const auto k = keys();
    int v = 0;
    for (auto _ : state) {
        sqlite3_step(begin);
        sqlite3_reset(begin);
        for (const auto& key : k) {
            sqlite3_bind_text(put, 1, key.c_str(), static_cast<int>(key.size()), SQLITE_STATIC);
            sqlite3_bind_int(put, 2, ++v);
            sqlite3_step(put);
            sqlite3_reset(put);
        }
        sqlite3_step(commit);
        sqlite3_reset(commit);
    }
    sqlite3_finalize(begin);
    sqlite3_finalize(commit);
    sqlite3_finalize(put);
    sqlite3_close(db);
}

BENCHMARK(store_flush_10_keys)->Unit(benchmark::kMicrosecond);
BENCHMARK(raw_sqlite_10_rows)->Unit(benchmark::kMicrosecond);

struct FrameTimes {
    double longest_ms = 0, median_ms = 0;
    double longest_frame_wall_ms = 0; // the whole frame, wall clock: for scale only
    int over_target = 0;
    bool run_queue_known = false;
};

// Nanoseconds this thread has waited for a CPU so far (the second number of
// /proc/thread-self/schedstat), or -1 where the kernel does not say.
class RunQueueWait {
public:
    RunQueueWait() : fd_(::open("/proc/thread-self/schedstat", O_RDONLY)) {}
    ~RunQueueWait() {
        if (fd_ >= 0) ::close(fd_);
    }
    long long ns() const {
        if (fd_ < 0) return -1;
        char buf[128];
        const ssize_t n = ::pread(fd_, buf, sizeof buf - 1, 0);
        if (n <= 0) return -1;
        buf[n] = 0;
        unsigned long long on_cpu = 0, waiting = 0;
        return std::sscanf(buf, "%llu %llu", &on_cpu, &waiting) == 2 ? static_cast<long long>(waiting) : -1;
    }

private:
    int fd_;
};

// Whole engine frames, each writing a key, at a played frame rate's pace so
// write-backs have the time between frames that they have in play. What is
// judged is the store's own time in each frame: the wall time of its flush
// less the time the thread stood waiting for a CPU meanwhile. A write-back
// or a file wait inside the flush counts in full; another program's time
// slices on a loaded machine do not.
FrameTimes frames_with_a_dirty_key(int frames, double target_ms) {
    engine::EngineConfig config;
    config.prefs_path = (scratch() / "frames.db").string();
    config.log_echo = false;
    config.seed = 1;
    engine::Engine e(config);
    const RunQueueWait queue;
    std::vector<double> ms;
    ms.reserve(static_cast<std::size_t>(frames));
    FrameTimes out;
    out.run_queue_known = queue.ns() >= 0;
    for (int i = 0; i < frames; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        e.step(1.f / 60.f);
        // The frame's write and the store's end-of-frame flush of it (the
        // engine's own flush in the step above then finds nothing to write).
        e.prefs().set_int("frame", i);
        const long long q0 = queue.ns();
        const auto f0 = std::chrono::steady_clock::now();
        e.prefs().end_frame();
        const auto f1 = std::chrono::steady_clock::now();
        const long long q1 = queue.ns();
        double store_ms = std::chrono::duration<double, std::milli>(f1 - f0).count();
        if (q0 >= 0 && q1 >= q0) store_ms = std::max(0.0, store_ms - static_cast<double>(q1 - q0) / 1e6);
        ms.push_back(store_ms);
        out.longest_frame_wall_ms =
            std::max(out.longest_frame_wall_ms, std::chrono::duration<double, std::milli>(f1 - t0).count());
        std::this_thread::sleep_until(t0 + std::chrono::microseconds(2000));
    }
    out.longest_ms = *std::max_element(ms.begin(), ms.end());
    out.over_target = static_cast<int>(std::count_if(ms.begin(), ms.end(), [&](double m) { return m >= target_ms; }));
    std::nth_element(ms.begin(), ms.begin() + static_cast<std::ptrdiff_t>(ms.size() / 2), ms.end());
    out.median_ms = ms[ms.size() / 2];
    return out;
}

} // namespace

int main(int argc, char** argv) {
    const auto times = bench::run_all(argc, argv);
    if (!times) return 1;
    constexpr double target_ms = 2.0;
    const FrameTimes f = frames_with_a_dirty_key(5000, target_ms);
    std::error_code ec;
    fs::remove_all(scratch(), ec);

    bool ok = true;
    const bench::Times& us = times->real;
    if (us.count("store_flush_10_keys")) {
        const double flush_ms = us.at("store_flush_10_keys") / 1000.0;
        ok = bench::figure("flush of 10 dirty keys", flush_ms, "ms", "<", target_ms) && ok;
        if (us.count("raw_sqlite_10_rows"))
            std::printf("for scale: %.2fx a bare SQLite transaction of the same rows\n",
                        us.at("store_flush_10_keys") / us.at("raw_sqlite_10_rows"));
    }
    std::printf("5000 frames with a dirty key each: the store's own time per frame median %.3f ms, %d at or over "
                "%.0f ms (%s); longest whole frame %.3f ms of wall time (for scale)\n",
                f.median_ms, f.over_target, target_ms,
                f.run_queue_known ? "wall time of the flush less run-queue waits" : "wall time of the flush",
                f.longest_frame_wall_ms);
    ok = bench::figure("longest of 5000 frames: the store's own time", f.longest_ms, "ms", "<", target_ms) && ok;
    return bench::verdict(ok);
}
