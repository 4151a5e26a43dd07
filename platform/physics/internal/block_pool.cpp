/*
 * Serves Bullet's allocations from free lists, one per 16-byte size class, under a single lock,
 * and passes larger requests to the upstream functions. Each block in use carries its class in a
 * header, which release() reads to send it back to the same list or upstream. An empty list is
 * refilled by cutting up a whole chunk. Because the hooks go in during static initialisation, the
 * pool's state is built on first use.
 */
#include "platform/physics/internal/block_pool.h"

#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <new>

#include <LinearMath/btAlignedAllocator.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PHYSICS_POOL_OFF 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define PHYSICS_POOL_OFF 1
#endif

namespace engine::physics_pool {

namespace {

// Each block starts with a header naming its size class (or `large`), so
// release() knows where it goes; 16 bytes keep the payload 16-aligned.
constexpr std::size_t header = 16;
constexpr std::size_t granule = 16;
// (1024 + 16) / 16 = 65 classes, for blocks of 16 to 1040 bytes with the header counted in.
constexpr std::size_t class_count = (max_small_block + header) / granule;
constexpr std::uint32_t large = 0xFFFFFFFFu;
constexpr std::size_t chunk_bytes = 64 * 1024;

// The link lies over the block's own header, so a free block needs no extra memory; allocate()
// writes the tag anew.
struct FreeBlock {
    FreeBlock* next;
};

struct Pool {
    std::mutex lock;
    AllocFn up_alloc = std::malloc;
    FreeFn up_free = std::free;
    FreeBlock* free_lists[class_count] = {};
};

Pool& pool() {
    static Pool* p = new Pool; // never destroyed: Bullet may free blocks during exit
    return *p;
}

std::size_t block_size(std::size_t cls) { return (cls + 1) * granule; }

bool refill(Pool& p, std::size_t cls) {
    const std::size_t size = block_size(cls);
    auto* chunk = static_cast<unsigned char*>(p.up_alloc(chunk_bytes));
    if (!chunk) return false;
    // For class 2 the block is 48 bytes: 65536 / 48 gives 1365 blocks, and the last 16 bytes stay
    // unused.
    const std::size_t n = chunk_bytes / size;
    // Pushing from the far end leaves the lowest address at the head, so a fresh chunk is handed
    // out in address order.
    for (std::size_t i = n; i-- > 0;) {
        auto* b = reinterpret_cast<FreeBlock*>(chunk + i * size);
        b->next = p.free_lists[cls];
        p.free_lists[cls] = b;
    }
    return true;
}

} // namespace

void set_upstream(AllocFn alloc, FreeFn release) {
    Pool& p = pool();
    std::lock_guard<std::mutex> g(p.lock);
    p.up_alloc = alloc ? alloc : std::malloc;
    p.up_free = release ? release : std::free;
}

void* allocate(std::size_t n) {
    Pool& p = pool();
    const std::size_t total = (n ? n : 1) + header;
    unsigned char* raw = nullptr;
    std::uint32_t tag = large;
    std::lock_guard<std::mutex> g(p.lock);
    if (total <= max_small_block + header) {
        // Rounds up to whole granules: n = 100 gives total 116, class 7, a block of 128 bytes.
        const std::size_t cls = (total + granule - 1) / granule - 1;
        if (!p.free_lists[cls] && !refill(p, cls)) return nullptr;
        FreeBlock* b = p.free_lists[cls];
        p.free_lists[cls] = b->next;
        raw = reinterpret_cast<unsigned char*>(b);
        tag = static_cast<std::uint32_t>(cls);
    } else {
        if (n > SIZE_MAX - header) return nullptr;
        raw = static_cast<unsigned char*>(p.up_alloc(total));
        if (!raw) return nullptr;
    }
    *reinterpret_cast<std::uint32_t*>(raw) = tag;
    return raw + header;
}

void release(void* ptr) {
    if (!ptr) return;
    Pool& p = pool();
    unsigned char* raw = static_cast<unsigned char*>(ptr) - header;
    // The pointer must have come from allocate(), since the tag is read 16 bytes in front of it.
    const std::uint32_t tag = *reinterpret_cast<std::uint32_t*>(raw);
    std::lock_guard<std::mutex> g(p.lock);
    if (tag == large) {
        p.up_free(raw);
        return;
    }
    auto* b = reinterpret_cast<FreeBlock*>(raw);
    b->next = p.free_lists[tag];
    p.free_lists[tag] = b;
}

bool install() {
#ifdef PHYSICS_POOL_OFF
    return false;
#else
    static const bool installed = [] {
        btAlignedAllocSetCustom(allocate, release);
        return true;
    }();
    return installed;
#endif
}

namespace {
// Before main, so no Bullet object can predate the pool.
[[maybe_unused]] const bool installed_at_start = install();
} // namespace

} // namespace engine::physics_pool
