/*
 * Checks that the log stays bounded under a flood of lines, keeps the newest ones, and trims its
 * list of sources in step with its list of lines.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/core/log.h"

namespace {

TEST(Log, KeepsRecentLinesOnlySoAFloodCannotGrowIt) {
    engine::Log log;
    log.set_echo(false);
    // Three times the limit and a few more, so that trimming has to happen repeatedly.
    const std::size_t n = engine::Log::max_kept_lines * 3 + 7;
    for (std::size_t i = 0; i < n; ++i) log.info("line " + std::to_string(i));
    EXPECT_LE(log.lines().size(), engine::Log::max_kept_lines);
    // Trimming may drop lines in batches, but at least the newest half of the limit has to stay.
    EXPECT_GE(log.lines().size(), engine::Log::max_kept_lines / 2);
    EXPECT_EQ(log.lines().back(), "line " + std::to_string(n - 1));
    EXPECT_TRUE(log.contains("line " + std::to_string(n - engine::Log::max_kept_lines / 2)));
}

// Each kept line keeps its own source through the trimming: a component's
// lines name it, the engine's name nobody.
TEST(Log, SourcesStayInStepWithTheKeptLines) {
    engine::Log log;
    log.set_echo(false);
    const std::size_t n = engine::Log::max_kept_lines + 3;
    for (std::size_t i = 0; i < n; ++i) {
        if (i % 2) log.write(engine::LogLevel::info, "line " + std::to_string(i), "Probe", "A/B");
        else log.info("line " + std::to_string(i));
    }
    ASSERT_EQ(log.sources().size(), log.lines().size());
    for (std::size_t i = 0; i < log.lines().size(); ++i) {
        // Skips the five characters of "line " to get the number, whose parity tells which source
        // was written with it.
        const std::size_t number = std::stoul(log.lines()[i].substr(5));
        EXPECT_EQ(log.sources()[i].type, number % 2 ? "Probe" : "") << log.lines()[i];
        EXPECT_EQ(log.sources()[i].object_path, number % 2 ? "A/B" : "") << log.lines()[i];
    }
    log.clear();
    EXPECT_TRUE(log.sources().empty());
}

} // namespace
