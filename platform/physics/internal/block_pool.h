#pragma once
// Bullet's allocations go through a small-block pool: the broad phase frees
// and takes tree nodes as bodies move, and a free list per size class hands
// them back without touching the heap. Blocks up to max_small_block bytes
// (a contact manifold fits, for those past Bullet's own pool) come from
// chunks that are never returned while the process runs; larger ones go
// straight to the upstream functions.
//
// Installed once, before any Bullet object exists (at start-up of the
// physics library), and safe to use from any thread. Under AddressSanitizer
// it is never installed, so Bullet's own memory errors still show.
#include <cstddef>

namespace engine::physics_pool {

inline constexpr std::size_t max_small_block = 1024;

using AllocFn = void* (*)(std::size_t);
using FreeFn = void (*)(void*);

// Where the pool takes its chunks and large blocks (std::malloc / std::free
// unless changed). Call before the first physics world exists: blocks already
// handed out must go back to the functions that made them.
void set_upstream(AllocFn alloc, FreeFn release);

// Bullet's hooks, installed by install().
void* allocate(std::size_t n);
void release(void* p);

// Makes the pool Bullet's allocator; does nothing under AddressSanitizer or
// when called again. Returns whether the pool is in use.
bool install();

} // namespace engine::physics_pool
