#include "platform/core/recorders.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace engine {
namespace {

// Every line added since the last `keep` of them, as the recorder must show.
std::vector<std::string> tail(const std::vector<std::string>& all, std::size_t keep) {
    return {all.end() - static_cast<std::ptrdiff_t>(std::min(keep, all.size())), all.end()};
}

// The lines share one text buffer that is packed and, rarely, regrown: the
// text must come back exactly, in order, whatever the line lengths, across
// many turns of the ring.
TEST(RecordedLinesTest, KeepsTheNewestLinesExactlyAcrossPackingAndGrowth) {
    struct Case {
        std::size_t cap;
        std::size_t lines;
        std::size_t length; // 0: lengths vary from 0 to 300
    };
    for (const Case c : {Case{1, 5, 10}, Case{3, 100, 0}, Case{8, 2000, 100}, Case{64, 5000, 0},
                         Case{16, 40, 500} /* longer than the reserve */}) {
        RecordedLines rec(c.cap);
        std::vector<std::string> all;
        for (std::size_t i = 0; i < c.lines; ++i) {
            const std::size_t n = c.length ? c.length : (i * 37) % 301;
            std::string line = std::to_string(i) + ":" + std::string(n, static_cast<char>('a' + i % 26));
            if (i % 3) rec.add(line);
            else rec.add_format("{}:{}", i, std::string(n, static_cast<char>('a' + i % 26)));
            all.push_back(std::move(line));
            if (i % 97 == 0) {
                ASSERT_EQ(rec.lines(), tail(all, c.cap)) << "cap " << c.cap << " after " << i;
            }
        }
        EXPECT_EQ(rec.size(), std::min(c.cap, c.lines));
        EXPECT_EQ(rec.lines(), tail(all, c.cap)) << "cap " << c.cap;
    }
}

TEST(RecordedLinesTest, ClearStartsOverAndEmptyLinesCount) {
    RecordedLines rec(4);
    for (int i = 0; i < 6; ++i) rec.add_format("line {}", i);
    rec.clear();
    EXPECT_TRUE(rec.lines().empty());
    rec.add("");
    rec.add("after");
    EXPECT_EQ(rec.lines(), (std::vector<std::string>{"", "after"}));
}

} // namespace
} // namespace engine
