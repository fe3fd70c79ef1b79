/*
 * Checks the two int conversions at the ends of the int range. SaturateToInt clamps a long long to
 * INT_MIN ... INT_MAX. TruncateToSaturatedInt drops a double's fraction toward zero and then
 * clamps, so infinities go to the nearer end and NaN to 0.
 */
#include "model/SaturatingInt.h"

#include <gtest/gtest.h>

#include <climits>
#include <limits>

namespace steprig {
namespace {

TEST(SaturateToInt, StopsAtTheEndsOfTheIntRange) {
    const long long max = INT_MAX;
    const long long min = INT_MIN;
    struct {
        long long in;
        int out;
    } rows[] = {
        {0, 0},         {-7, -7},           {max, INT_MAX},       {max + 1, INT_MAX},
        {min, INT_MIN}, {min - 1, INT_MIN}, {LLONG_MAX, INT_MAX}, {LLONG_MIN, INT_MIN},
    };
    for (const auto& r : rows)
        EXPECT_EQ(SaturateToInt(r.in), r.out) << r.in;
}

// 2147483647.9 truncates to INT_MAX itself, while 2147483648.0 is one above it and is held there.
TEST(TruncateToSaturatedInt, TruncatesTowardZeroThenSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct {
        double in;
        int out;
    } rows[] = {
        {123456.7, 123456},      {-0.99, 0},       {-5.5, -5},     {2147483647.9, INT_MAX},
        {2147483648.0, INT_MAX}, {1e300, INT_MAX}, {inf, INT_MAX}, {-2147483648.9, INT_MIN},
        {-1e300, INT_MIN},       {-inf, INT_MIN},  {nan, 0},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TruncateToSaturatedInt(r.in), r.out) << r.in;
}

} // namespace
} // namespace steprig
