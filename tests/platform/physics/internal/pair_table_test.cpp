#include <gtest/gtest.h>

#include <cstdint>

#include "platform/physics/internal/pair_table.h"

namespace {

using engine::physics_internal::PairTable;
using engine::physics_internal::pair_key;

// Pairs that share a collider, as a pile of bodies makes them, past the room
// reserved so the table grows with entries in it; then the next step.
TEST(PairTable, KeepsEachPairsFirstIndexThroughGrowthAndForgetsThemOnClear) {
    PairTable fresh;
    fresh.reserve(4);
    constexpr std::uint64_t n = 300;
    bool added = false;
    for (std::uint64_t i = 0; i < n; ++i) {
        EXPECT_EQ(fresh.find_or_add(pair_key(i % 7, 100 + i), i, added), i);
        EXPECT_TRUE(added);
    }
    EXPECT_EQ(fresh.size(), n);
    for (std::uint64_t i = 0; i < n; ++i) {
        EXPECT_EQ(fresh.find_or_add(pair_key(100 + i, i % 7), 9999, added), i) << i;
        EXPECT_FALSE(added);
    }
    EXPECT_TRUE(fresh.contains(pair_key(101, 1)));
    EXPECT_FALSE(fresh.contains(pair_key(1, 102)));
    fresh.clear();
    EXPECT_EQ(fresh.size(), 0u);
    EXPECT_FALSE(fresh.contains(pair_key(101, 1)));
    EXPECT_EQ(fresh.find_or_add(pair_key(0, 100), 5, added), 5u);
    EXPECT_TRUE(added);
}

} // namespace
