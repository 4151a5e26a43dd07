/*
 * Checks integer arithmetic and float-to-int conversion that stop at the limits of int instead of
 * overflowing. Both tests run a table of inputs and expected results through the functions, with
 * most rows at or next to a limit. The conversion test repeats a row in float where the value
 * survives the narrowing, and treats NaN apart because it has no nearest int.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/core/saturating.h"

namespace {

constexpr int max = std::numeric_limits<int>::max();
constexpr int min = std::numeric_limits<int>::min();
constexpr float nan = std::numeric_limits<float>::quiet_NaN();
constexpr float inf = std::numeric_limits<float>::infinity();

TEST(Saturating, AddSubAndMulStopAtTheLimitsAndAreExactInside) {
    struct Case {
        int a, b, sum, difference, product;
    };
    // Columns are a, b, sum, difference, product. For example, 2147483600 + 199 is 2147483799,
    // which is 152 too many and stops at max, while min * -1 is one more than max and stops there
    // too.
    const Case cases[] = {
        {2, 3, 5, -1, 6},
        {-7, 4, -3, -11, -28},
        {max, 1, max, max - 1, max},
        {max, max, max, 0, max},
        {min, -1, min, min + 1, max},
        {min, 1, min + 1, min, min},
        {min, min, min, 0, max},
        {2'147'483'600, 199, max, 2'147'483'401, max},
        {0, min, min, max, 0},
        {-1, max, max - 1, min, -max},
        {2, min, min + 2, max, min},
        {-2, max, max - 2, min, min},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::saturating_add(c.a, c.b), c.sum) << c.a << " + " << c.b;
        EXPECT_EQ(engine::saturating_sub(c.a, c.b), c.difference) << c.a << " - " << c.b;
        EXPECT_EQ(engine::saturating_mul(c.a, c.b), c.product) << c.a << " * " << c.b;
    }
    static_assert(engine::saturating_add(max, 1) == max); // usable in constant expressions
}

TEST(Saturating, FloatToIntTruncatesInsideAndClampsOutside) {
    struct Case {
        double v;
        int truncated, rounded;
    };
    // Rounding takes halves away from zero: 2.5 gives 3 and -2.5 gives -3, while truncation gives
    // 2 and -2.
    const Case cases[] = {
        {0.0, 0, 0},
        {2.5, 2, 3},
        {-2.5, -2, -3},
        {-0.4, 0, 0},
        {99.99, 99, 100},
        {2147483520.0, 2147483520, 2147483520}, // the largest float below 2^31
        {2147483647.0, max, max},
        {2147483647.6, max, max},
        {2147483648.0, max, max},
        {-2147483648.0, min, min},
        {-2147483648.9, min, min},
        {-2147483649.0, min, min},
        {1e19, max, max},
        {-1e19, min, min},
        {3.4e38, max, max},
        {-3.4e38, min, min},
        {inf, max, max},
        {-inf, min, min},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(engine::saturating_int(c.v), c.truncated) << c.v;
        EXPECT_EQ(engine::saturating_round(c.v), c.rounded) << c.v;
        const float f = static_cast<float>(c.v); // every case is in float range
        // Skips values that float cannot hold: 2147483647.0 would become 2147483648, and 99.99
        // would shift slightly, so the row would test another number.
        if (static_cast<double>(f) == c.v) {
            EXPECT_EQ(engine::saturating_int(f), c.truncated) << c.v << " as a float";
            EXPECT_EQ(engine::saturating_round(f), c.rounded) << c.v << " as a float";
        }
    }
    EXPECT_EQ(engine::saturating_int(static_cast<float>(1e10)), max);
    EXPECT_EQ(engine::saturating_int(nan), 0);
    // The second argument is the result for NaN; without it the result is 0.
    EXPECT_EQ(engine::saturating_int(nan, 7), 7);
    EXPECT_EQ(engine::saturating_round(nan, -1), -1);
    EXPECT_EQ(engine::saturating_int(static_cast<double>(nan), 3), 3);
}

} // namespace
