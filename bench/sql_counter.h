#pragma once
// Counts the SQL statements the process runs, for benchmarks that promise a
// frame runs none. install() gives every connection opened afterwards a trace
// hook; nothing in the preference store changes for the bench. Statements run
// on the installing (frame) thread are the frame's; the store's checkpoint
// worker runs its own on another thread whenever it is woken (a scene load
// wakes it), which no frame waits for: those are counted apart.

#include <sqlite3.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>

#include <fmt/core.h>
#include <unistd.h>

namespace bench::sql {

namespace detail {
inline std::atomic<long long> frame_statements{0}, worker_statements{0};
inline std::thread::id frame_thread;

inline int count_statement(unsigned, void*, void*, void*) {
    auto& n = std::this_thread::get_id() == frame_thread ? frame_statements : worker_statements;
    n.fetch_add(1, std::memory_order_relaxed);
    return 0;
}
inline int trace_connection(sqlite3* db, const char**, const sqlite3_api_routines*) {
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, count_statement, nullptr);
    return SQLITE_OK;
}
} // namespace detail

// Call once from the frame thread, before any store is opened.
inline void install() {
    detail::frame_thread = std::this_thread::get_id();
    sqlite3_auto_extension(reinterpret_cast<void (*)(void)>(&detail::trace_connection));
}
inline long long frame_statements() { return detail::frame_statements.load(std::memory_order_relaxed); }
inline long long worker_statements() { return detail::worker_statements.load(std::memory_order_relaxed); }

} // namespace bench::sql

namespace bench {

// A scratch folder for this run's preference files, one per process.
inline std::filesystem::path scratch_dir(const char* prefix) {
    static const std::filesystem::path dir = [prefix] {
        auto d = std::filesystem::temp_directory_path() / fmt::format("{}-{}", prefix, getpid());
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

} // namespace bench
