/*
 * Checks how CActuatorTable converts between units and steps and gives a step's percentage of the
 * range, what a fresh table holds, how DeriveLimits sets the step limits, and how FormatUnits
 * writes a value. Each Conversion case sets the range ends and step count of one actuator, then
 * its Conv value picks which of the three conversions it checks. The other tests read a fresh
 * table directly.
 */
#include "model/ActuatorTable.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>

namespace steprig {
namespace {

// In Steps the input is in units and the result an int; in Units and Percent the input is a step
// count, cast to int first.
enum class Conv { Steps, Units, Percent };

struct ConversionCase {
    const char* label;
    double min, max;
    int range;
    Conv conv;
    double in;
    double expected;
};

std::ostream& operator<<(std::ostream& os, const ConversionCase& c) {
    return os << c.label;
}

class Conversion : public testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, GivesTheExpectedValue) {
    const ConversionCase& c = GetParam();
    CActuatorTable t;
    // Only index 2 gets the case's range, so a conversion that read another index would see the
    // default range and fail most cases.
    const int i = 2;
    t.m_dMin[i] = c.min;
    t.m_dMax[i] = c.max;
    t.m_nRange[i] = c.range;
    switch (c.conv) {
    case Conv::Steps:
        EXPECT_EQ(t.StepsFromUnits(c.in, i), static_cast<int>(c.expected));
        break;
    case Conv::Units:
        // Compares within a few units in the last place, while the int results of Steps and
        // Percent compare exactly.
        EXPECT_DOUBLE_EQ(t.UnitsFromSteps(static_cast<int>(c.in), i), c.expected);
        break;
    case Conv::Percent:
        EXPECT_EQ(t.PercentFromSteps(static_cast<int>(c.in), i), static_cast<int>(c.expected));
        break;
    }
}

const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Worked numbers: -25 to 25 over 50000 steps is 1000 steps per unit, so 0.0015 gives 1.5 and
// truncates to 1. Step 500 is (500 + 25000) / 50000, or 51 percent. For 10 to 30 over 2000 steps
// the lower end is step 1000, so 1500 is 500 of 2000, or 25 percent. 0.29 is not exact in binary,
// so the expected 289 rather than 290 fixes the order the label names.
INSTANTIATE_TEST_SUITE_P(
    Table, Conversion,
    testing::Values(
        // The defaults: one step per unit.
        ConversionCase{"default steps of 1", -10000, 10000, 20000, Conv::Steps, 1.0, 1},
        ConversionCase{"default units of -250", -10000, 10000, 20000, Conv::Units, -250, -250},
        ConversionCase{"default bar at 0", -10000, 10000, 20000, Conv::Percent, 0, 50},
        ConversionCase{"default bar at top", -10000, 10000, 20000, Conv::Percent, 10000, 100},
        ConversionCase{"default bar at bottom", -10000, 10000, 20000, Conv::Percent, -10000, 0},
        // Truncation toward zero.
        ConversionCase{"-0.7 to 0", -10000, 10000, 20000, Conv::Steps, -0.7, 0},
        ConversionCase{"2.9 to 2", -10000, 10000, 20000, Conv::Steps, 2.9, 2},
        ConversionCase{"-2.9 to -2", -10000, 10000, 20000, Conv::Steps, -2.9, -2},
        ConversionCase{"bar -0.5 to 0", -10000, 10000, 20000, Conv::Percent, -10001, 0},
        // -25 ... 25 with 50000 steps: 1000 steps per unit, through zero.
        ConversionCase{"0.0015mm is 1 step", -25, 25, 50000, Conv::Steps, 0.0015, 1},
        ConversionCase{"product before division", -25, 25, 50000, Conv::Steps, 0.29, 289},
        ConversionCase{"product first, upward", 0, 0.1, 1000, Conv::Steps, 0.57, 5700},
        ConversionCase{"500 steps is 0.5mm", -25, 25, 50000, Conv::Units, 500, 0.5},
        ConversionCase{"0 steps is 0 units", 10, 30, 2000, Conv::Units, 0, 0},
        ConversionCase{"bar at lower end", -25, 25, 50000, Conv::Percent, -25000, 0},
        ConversionCase{"bar at home 500", -25, 25, 50000, Conv::Percent, 500, 51},
        ConversionCase{"range off zero, bar", 10, 30, 2000, Conv::Percent, 1500, 25},
        // Outside the range the percentage is passed on.
        ConversionCase{"bar above 100", -10000, 10000, 20000, Conv::Percent, 20000, 150},
        ConversionCase{"bar below 0", -10000, 10000, 20000, Conv::Percent, -30000, -100},
        // Huge values saturate instead of overflowing.
        ConversionCase{"huge units", -10000, 10000, 20000, Conv::Steps, 1e12, INT_MAX},
        ConversionCase{"huge negative units", -10000, 10000, 20000, Conv::Steps, -1e12, INT_MIN},
        ConversionCase{"NaN units", -10000, 10000, 20000, Conv::Steps, kNaN, 0},
        ConversionCase{"bar of INT_MIN", 0, 1, 1, Conv::Percent, INT_MIN, INT_MIN},
        ConversionCase{"units of INT_MAX", -10000, 10000, 20000, Conv::Units, INT_MAX,
                       2147483647.0}));

// A fresh table spans -10000 to 10000 over 20000 steps, one step per unit. DeriveLimits then
// rescales index 1 to ±25000 and leaves index 0 at its default.
TEST(ActuatorTable, DefaultsAndLimits) {
    CActuatorTable t;
    const char* names[] = {"1.", "2.", "3.", "4."};
    for (int i = 0; i < kActuators; ++i) {
        EXPECT_STREQ(t.m_szName[i], names[i]);
        EXPECT_STREQ(t.m_szUnit[i], "");
        EXPECT_EQ(t.m_nRange[i], 20000);
        EXPECT_EQ(t.m_nHome[i], 0);
        EXPECT_EQ(t.m_nBacklash[i], 0);
        EXPECT_EQ(t.m_nPos[i], 0);
        EXPECT_EQ(t.m_nMinStep[i], -10000);
        EXPECT_EQ(t.m_nMaxStep[i], 10000);
    }
    t.m_dMin[1] = -25;
    t.m_dMax[1] = 25;
    t.m_nRange[1] = 50000;
    t.DeriveLimits();
    EXPECT_EQ(t.m_nMinStep[1], -25000);
    EXPECT_EQ(t.m_nMaxStep[1], 25000);
    EXPECT_EQ(t.m_nMaxStep[0], 10000);
}

// The number gets six significant digits, switching to exponent form for large or small values, as
// printf's %g does. The unit follows with no space, and an empty unit adds nothing.
TEST(FormatUnits, GeneralFormatThenUnit) {
    struct {
        double value;
        const char* unit;
        const char* text;
    } rows[] = {{12.5, "mm", "12.5mm"},       {0, "", "0"},
                {-25, "mm", "-25mm"},         {0.5, "mm", "0.5mm"},
                {1234567, "", "1.23457e+06"}, {0.00001, "deg", "1e-05deg"},
                {1.0 / 3, "", "0.333333"}};
    for (const auto& r : rows)
        EXPECT_EQ(FormatUnits(r.value, r.unit), r.text);
}

} // namespace
} // namespace steprig
