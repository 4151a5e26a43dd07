#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/physics/internal/block_pool.h"

namespace {

using namespace engine;

int upstream_allocs = 0;
void* counting_alloc(std::size_t n) {
    ++upstream_allocs;
    return std::malloc(n);
}

// Puts the counting upstream in place for one test; it frees with std::free,
// so blocks made before or after stay compatible.
struct CountingUpstream {
    CountingUpstream() {
        upstream_allocs = 0;
        physics_pool::set_upstream(counting_alloc, std::free);
    }
    ~CountingUpstream() { physics_pool::set_upstream(std::malloc, std::free); }
};

TEST(PhysicsPool, BlocksAreDistinctAlignedAndKeepTheirBytes) {
    std::vector<std::pair<unsigned char*, std::size_t>> blocks;
    for (std::size_t n : {0u, 1u, 15u, 16u, 17u, 100u, 255u, 256u, 257u, 4000u})
        for (int k = 0; k < 40; ++k) {
            auto* p = static_cast<unsigned char*>(physics_pool::allocate(n));
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << n;
            std::memset(p, static_cast<int>(blocks.size() & 0xFF), n);
            blocks.emplace_back(p, n);
        }
    for (std::size_t i = 0; i < blocks.size(); ++i)
        for (std::size_t b = 0; b < blocks[i].second; ++b)
            ASSERT_EQ(blocks[i].first[b], static_cast<unsigned char>(i & 0xFF)) << "block " << i << " overwritten";
    for (auto& [p, n] : blocks) physics_pool::release(p);
    physics_pool::release(nullptr);
}

TEST(PhysicsPool, FreedSmallBlocksComeBackWithoutTheHeap) {
    CountingUpstream up;
    // Churn like the broad phase: take and free nodes of one size over and over.
    std::vector<void*> live;
    for (int i = 0; i < 64; ++i) live.push_back(physics_pool::allocate(72));
    for (void* p : live) physics_pool::release(p);
    const int after_first = upstream_allocs;
    for (int round = 0; round < 100; ++round) {
        live.clear();
        for (int i = 0; i < 64; ++i) live.push_back(physics_pool::allocate(72));
        for (void* p : live) physics_pool::release(p);
    }
    EXPECT_EQ(upstream_allocs, after_first);

    // Large blocks go to the upstream every time.
    void* big = physics_pool::allocate(physics_pool::max_small_block + 1);
    EXPECT_EQ(upstream_allocs, after_first + 1);
    physics_pool::release(big);
}

} // namespace
