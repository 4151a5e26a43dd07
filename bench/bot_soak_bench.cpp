// The soak: the bot plays levels and the arena in turn for a stretch of game
// time (an hour by default; FPS_SOAK_SECONDS sets another length, as CI's
// two-minute run does) from a fresh save on disk. It reports what an hour of
// play must hold: no crash (the run reaches its end), no error lines in the
// log, resident memory at the end within 5% of what it was once the first
// level was in, open files no more at the end than then, and how much the
// save and the log grew.
#include <benchmark/benchmark.h>

#include "bench_support.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bot/bot_player.h"
#include "platform/engine/engine.h"
#include "platform/navigation/navigation_world.h"
#include "platform/prefs/preference_store.h"
#include "platform/scene/scene_manager.h"

namespace {

namespace fs = std::filesystem;

double resident_mb() {
    std::ifstream f("/proc/self/statm");
    long pages = 0, resident = 0;
    f >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

int open_files() {
    int n = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator("/proc/self/fd", ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        ++n;
    return n;
}

// The save: the database and its journal files, not the navigation cache
// kept beside it (which fills once as each level is first played).
std::uintmax_t save_bytes(const fs::path& folder) {
    std::uintmax_t total = 0;
    std::error_code ec;
    for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->is_regular_file(ec) && it->path().filename().string().rfind("preferences.db", 0) == 0)
            total += it->file_size(ec);
    return total;
}

bool is_error_line(const std::string& line) {
    std::string low;
    for (char c : line) low += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* word : {"error", "missing", "exception", "failed", "cannot"})
        if (low.find(word) != std::string::npos) return true;
    return false;
}

double soak_seconds() {
    if (const char* s = std::getenv("FPS_SOAK_SECONDS")) {
        const double v = std::atof(s);
        if (v > 0.0) return v;
    }
    return 3600.0;
}

bool soak_held = true;

void BM_BotSoak(benchmark::State& state) {
    for (auto _ : state) {
        const fs::path dir = fs::temp_directory_path() / ("fps_soak_" + std::to_string(getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const double seconds = soak_seconds();
        std::ostringstream lines;
        std::size_t error_lines = 0, log_start = 0, log_read = 0;
        double rss_start = 0.0, rss_end = 0.0;
        int files_start = 0, files_end = 0;
        std::uintmax_t save_start = 0, save_end = 0;
        std::size_t levels = 0;
        int won = 0;
        {
            engine::Engine e{engine::EngineConfig{.prefs_path = (dir / "preferences.db").string(), .seed = 7,
                                                  .log_echo = false}};
            if (auto* nav = e.system<engine::NavigationWorld>()) nav->set_build_in_background(false);
            bot::BotOptions o;
            o.time_limit = seconds;
            o.loop = true;
            o.seed = 7;
            bot::BotPlayer player(e, o, lines);
            e.scenes().load_now(e.scenes().first_scene());
            auto scan_log = [&] {
                const auto& kept = e.log().lines();
                const std::size_t first_kept = e.log().written() - kept.size();
                for (std::size_t n = std::max(log_read, first_kept); n < e.log().written(); ++n)
                    if (is_error_line(kept[n - first_kept])) {
                        ++error_lines;
                        if (error_lines <= 5) std::fprintf(stderr, "soak: log: %s\n", kept[n - first_kept].c_str());
                    }
                log_read = e.log().written();
            };
            bool warm = false;
            std::int64_t frame = 0;
            while (!player.finished()) {
                player.before_frame();
                e.step(o.frame_seconds);
                if (++frame % 250 == 0) scan_log();
                // Measured from once every level has been played once (a round
                // takes about 1400 s), or from half way in a shorter run: the
                // first visit to each level loads its meshes and templates.
                if (!warm && player.seconds_played() >= std::min(1500.0, seconds / 2)) {
                    warm = true;
                    e.prefs().save();
                    rss_start = resident_mb();
                    files_start = open_files();
                    save_start = save_bytes(dir);
                    log_start = e.log().written();
                }
            }
            scan_log();
            e.prefs().save();
            rss_end = resident_mb();
            files_end = open_files();
            save_end = save_bytes(dir);
            levels = player.results().size();
            for (const auto& r : player.results()) {
                won += r.won ? 1 : 0;
                if (!r.won) std::printf("soak: %s\n", bot::format_result(r).c_str());
            }
            const std::size_t log_growth = e.log().written() - log_start;
            const double rss_change = rss_start > 0.0 ? (rss_end - rss_start) / rss_start * 100.0 : 0.0;
            // Resident memory is judged only once the measured stretch starts after
            // every level has been loaded once: in a shorter run (CI's two
            // minutes) it still grows with first loads, and it swings with
            // whatever else the machine runs, so there it is only reported.
            const bool memory_judged = warm && player.seconds_played() >= 2 * 1500.0;
            const bool ok = error_lines == 0 && (!memory_judged || rss_change <= 5.0) && files_end <= files_start;
            soak_held = soak_held && ok;
            std::printf("soak: %.0f s of play, %zu levels played (%d won), crashes 0, error log lines %zu\n", seconds,
                        levels, won, error_lines);
            std::printf("soak: resident memory %.1f MB at start, %.1f MB at the end (%+.1f%%, %s)\n", rss_start,
                        rss_end, rss_change,
                        memory_judged ? "target within 5%" : "reported only: the run is shorter than two rounds");
            std::printf("soak: open files %d at start, %d at the end\n", files_start, files_end);
            std::printf("soak: save %ju bytes at start, %ju at the end; log grew by %zu lines\n", save_start,
                        save_end, log_growth);
            bench::figure("soak: error log lines", static_cast<double>(error_lines), "", "<=", 0.0);
            if (memory_judged) bench::figure("soak: resident memory change", rss_change, "%", "<=", 5.0);
            bench::figure("soak: open files at the end over the start", files_end - files_start, "", "<=", 0.0);
            std::printf("soak: %s\n", ok ? "ok" : "TARGET MISSED");
            state.counters["levels"] = static_cast<double>(levels);
            state.counters["rss_change_pct"] = rss_change;
            state.counters["error_lines"] = static_cast<double>(error_lines);
        }
        fs::remove_all(dir);
    }
}
BENCHMARK(BM_BotSoak)->Iterations(1)->Unit(benchmark::kSecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 2;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return soak_held ? 0 : 1;
}
