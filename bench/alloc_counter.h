#pragma once
// Heap allocation counting for benchmarks.
//
// This header DEFINES the global operator new / operator delete replacements,
// so include it from exactly one translation unit of each benchmark
// executable (its main .cpp); a second one would define them twice.
//
// The physics and navigation libraries allocate through their own hooks, not
// operator new; a benchmark that counts them too calls
// bench::count_library_allocations() first thing in main().
//
// Finding where allocations come from: run the benchmark with
// BENCH_ALLOC_TRACE=N in the environment and it prints a backtrace (to
// stderr) for each of the first N allocations made after the benchmark calls
// bench::trace_allocations_from_here() (bench::time_frames does so just
// before the first measured frame) and before bench::stop_tracing(), which a
// benchmark calls once its frames are done. Benchmarks export their symbols,
// so most frames carry a name; for the rest (and for lines), feed the +0x
// offsets to addr2line -f -C -e build/bench/<benchmark>.
#include <execinfo.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

#include <DetourAlloc.h>
#include <LinearMath/btAlignedAllocator.h>
#include <RecastAlloc.h>

#include "platform/physics/internal/block_pool.h"

namespace bench {

namespace alloc_detail {
inline std::atomic<long long> count{0};
inline std::atomic<int> trace_left{0};
inline thread_local bool in_trace = false;

inline void trace() {
    if (trace_left.load(std::memory_order_relaxed) <= 0 || in_trace) return;
    if (trace_left.fetch_sub(1, std::memory_order_relaxed) <= 0) return;
    in_trace = true;
    void* frames[32];
    const int n = ::backtrace(frames, 32);
    static const char rule[] = "---- allocation after warm-up\n";
    (void)!::write(2, rule, sizeof rule - 1);
    ::backtrace_symbols_fd(frames, n, 2);
    in_trace = false;
}

inline void note() {
    count.fetch_add(1, std::memory_order_relaxed);
    trace();
}

inline void* counted(std::size_t n) {
    note();
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}

inline void* counted_aligned(std::size_t n, std::align_val_t a) {
    note();
    const std::size_t al = static_cast<std::size_t>(a);
    if (void* p = std::aligned_alloc(al, (std::max<std::size_t>(n, 1) + al - 1) / al * al)) return p;
    throw std::bad_alloc();
}
} // namespace alloc_detail

// Allocations made so far, by operator new and by the library hooks.
inline long long allocations() { return alloc_detail::count.load(std::memory_order_relaxed); }

// A counting malloc for the libraries' allocation hooks.
inline void* library_alloc(std::size_t n) {
    alloc_detail::note();
    return std::malloc(n);
}

// Counts what the physics and navigation libraries take from the heap. Bullet
// allocates through the physics pool as the game runs it, so the pool's chunks
// and large blocks are what count (Bullet's own hooks when the pool is off).
inline void count_library_allocations() {
    engine::physics_pool::set_upstream(library_alloc, std::free);
    if (!engine::physics_pool::install()) btAlignedAllocSetCustom(library_alloc, std::free);
    dtAllocSetCustom([](std::size_t n, dtAllocHint) { return library_alloc(n); }, std::free);
    rcAllocSetCustom([](std::size_t n, rcAllocHint) { return library_alloc(n); }, std::free);
}

// Arms BENCH_ALLOC_TRACE (see the top of this file); a no-op without it.
inline void trace_allocations_from_here() {
    const char* v = std::getenv("BENCH_ALLOC_TRACE");
    if (!v) return;
    const int n = std::atoi(v);
    if (n <= 0) return;
    // The first backtrace() loads the unwinder, which allocates: do it now.
    void* warm[2];
    (void)::backtrace(warm, 2);
    alloc_detail::trace_left.store(n, std::memory_order_relaxed);
}

// Disarms the trace, so what a benchmark does after its frames (tearing a
// scene down, building the next) stays out of the backtraces.
inline void stop_tracing() { alloc_detail::trace_left.store(0, std::memory_order_relaxed); }

} // namespace bench

void* operator new(std::size_t n) { return bench::alloc_detail::counted(n); }
void* operator new[](std::size_t n) { return bench::alloc_detail::counted(n); }
void* operator new(std::size_t n, std::align_val_t a) { return bench::alloc_detail::counted_aligned(n, a); }
void* operator new[](std::size_t n, std::align_val_t a) { return bench::alloc_detail::counted_aligned(n, a); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    bench::alloc_detail::note();
    return std::malloc(n ? n : 1);
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    bench::alloc_detail::note();
    return std::malloc(n ? n : 1);
}
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return bench::alloc_detail::counted_aligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    try {
        return bench::alloc_detail::counted_aligned(n, a);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
