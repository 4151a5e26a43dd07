/*
 * Floods a log with numbered lines and checks that old ones are dropped while the newest half of
 * the limit stays.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"

namespace {

TEST(Log, KeepsRecentLinesOnlySoAFloodCannotGrowIt) {
    engine::Log log;
    log.set_echo(false);
    // The extra 7 keeps the flood from ending on a multiple of the limit.
    const std::size_t n = engine::Log::max_kept_lines * 3 + 7;
    for (std::size_t i = 0; i < n; ++i) log.info("line " + std::to_string(i));
    EXPECT_LE(log.lines().size(), engine::Log::max_kept_lines);
    EXPECT_GE(log.lines().size(), engine::Log::max_kept_lines / 2);
    EXPECT_EQ(log.lines().back(), "line " + std::to_string(n - 1));
    EXPECT_TRUE(log.contains("line " + std::to_string(n - engine::Log::max_kept_lines / 2)));
}

} // namespace
