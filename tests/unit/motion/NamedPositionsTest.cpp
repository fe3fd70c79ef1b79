/*
 * Checks the text forms of the named position list and the sample limits, and how sample limits
 * narrow the table's limits. A list encodes as one "name = four steps" line per entry, with an
 * order only on entries that have one. Decoding reads comments, blank lines and CRLF line ends. A
 * damaged text is refused with a message that names its line, and the list passed in is left
 * unchanged. Names that the line format could not carry are refused.
 */
#include "motion/NamedPositions.h"
#include "motion/SampleLimits.h"

#include <gtest/gtest.h>

namespace steprig::test {
namespace {

TEST(NamedPositionsText, RoundTripKeepsNamesPositionsAndOrder) {
    std::vector<NamedPosition> list(3);
    list[0].name = "load position";
    list[1].name = "sample 3";
    list[1].pos[0] = 120;
    list[1].pos[2] = -35;
    list[1].pos[3] = 2147483647;
    list[2].name = "z safe";
    // Written this way because the literal 2147483648 does not fit an int, so -2147483648 would
    // not be the int minimum.
    list[2].pos[1] = -2147483647 - 1;
    // The order text uses actuator numbers from 1; it decodes to indices from 0, {2, 0, 1, 3}.
    list[2].ordered = ParsePositionOrder("3124", list[2].order);
    const std::string text = EncodePositionList(list);
    EXPECT_EQ(text, "load position = 0 0 0 0\n"
                    "sample 3 = 120 0 -35 2147483647\n"
                    "z safe = 0 -2147483648 0 0 order 3124\n");
    std::vector<NamedPosition> back;
    std::string why;
    ASSERT_TRUE(DecodePositionList(text, &back, &why)) << why;
    ASSERT_EQ(back.size(), 3u);
    EXPECT_EQ(EncodePositionList(back), text);
    EXPECT_EQ(std::vector<int>(back[2].order, back[2].order + kActuators),
              (std::vector<int>{2, 0, 1, 3}));
    EXPECT_FALSE(back[1].ordered);
}

TEST(NamedPositionsText, CommentsBlankLinesAndCrLfAreRead) {
    std::vector<NamedPosition> list;
    std::string why;
    // A line starting with # is skipped, and spaces before the name are dropped.
    ASSERT_TRUE(DecodePositionList("# made by hand\r\n\r\n  a = 1 2 3 4\r\n", &list, &why)) << why;
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "a");
    EXPECT_EQ(list[0].pos[3], 4);
}

struct DamagedCase {
    const char* name;
    const char* text;
    const char* why;
};

class DamagedListTest : public ::testing::TestWithParam<DamagedCase> {};

// A damaged line says where it is and leaves the list as it was.
TEST_P(DamagedListTest, RefusedWithItsLineNumber) {
    std::vector<NamedPosition> list(1);
    list[0].name = "kept";
    std::string why;
    EXPECT_FALSE(DecodePositionList(GetParam().text, &list, &why));
    EXPECT_EQ(why, GetParam().why);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].name, "kept");
}

INSTANTIATE_TEST_SUITE_P(
    Table, DamagedListTest,
    ::testing::Values(
        DamagedCase{"NoEquals", "a = 1 2 3 4\nb 1 2 3 4\n", "2: no \"=\" after the name"},
        DamagedCase{"ThreePositions", "a = 1 2 3\n", "1: \"a\" needs four positions in steps"},
        DamagedCase{"NotANumber", "a = 1 2 x 4\n", "1: \"x\" is not a whole number of steps"},
        DamagedCase{"BeyondInt", "a = 1 2 2147483648 4\n",
                    "1: \"2147483648\" is not a whole number of steps"},
        DamagedCase{"EmptyName", " = 1 2 3 4\n", "1: an empty name"},
        DamagedCase{"BadOrder", "a = 1 2 3 4 order 1123\n",
                    "1: after the positions only \"order\" and the four actuators, as 3124"},
        DamagedCase{"Duplicate", "a = 1 2 3 4\n\na = 5 6 7 8\n", "3: \"a\" is there already"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(NamedPositionsText, NamesThatCannotBeEntries) {
    std::string why;
    EXPECT_TRUE(ValidPositionName("sample 3 (annealed)", &why));
    // Refused: empty names, spaces at either end, an =, which separates name from positions, a
    // tab, and a leading #, which marks a comment line.
    for (const char* bad : {"", " lead", "trail ", "a=b", "tab\there", "#1"})
        EXPECT_FALSE(ValidPositionName(bad, &why)) << bad;
    EXPECT_FALSE(ValidPositionName(std::string(kMaxPositionName + 1, 'x'), &why));
}

TEST(SampleLimitsText, RoundTripAndDamagedLines) {
    SampleLimits s;
    s.set[1] = true;
    s.lo[1] = -500;
    s.hi[1] = 2000;
    const std::string text = EncodeSampleLimits(s);
    // One line per set actuator, with its number from 1, then lo and hi; unset actuators write
    // nothing.
    EXPECT_EQ(text, "2 -500 2000\n");
    SampleLimits back;
    std::string why;
    ASSERT_TRUE(DecodeSampleLimits(text, &back, &why));
    EXPECT_TRUE(back.set[1]);
    EXPECT_FALSE(back.set[0]);
    EXPECT_EQ(back.hi[1], 2000);
    // Refused, each leaving the earlier limits in place: an actuator number out of range, lo above
    // hi, a missing hi, and a second line for the same actuator.
    for (const char* bad : {"5 0 1\n", "1 10 5\n", "1 0\n", "1 0 1\n1 2 3\n"}) {
        SampleLimits kept = s;
        EXPECT_FALSE(DecodeSampleLimits(bad, &kept, &why)) << bad;
        EXPECT_TRUE(kept.set[1]) << bad;
    }
}

TEST(SampleLimitsText, NarrowOnlyInsideTheTable) {
    CActuatorTable table; // limits ±10000
    SampleLimits s;
    // Without a sample limit the table's own limit is returned.
    EXPECT_EQ(LowerLimit(table, s, 0), table.m_nMinStep[0]);
    s.set[0] = true;
    s.lo[0] = -100;
    s.hi[0] = 100;
    EXPECT_EQ(LowerLimit(table, s, 0), -100);
    EXPECT_EQ(UpperLimit(table, s, 0), 100);
    std::string why;
    EXPECT_TRUE(SampleLimitsFit(table, 0, -100, 100, &why));
    EXPECT_FALSE(SampleLimitsFit(table, 0, 100, -100, &why));
    // Sample limits must have lo no greater than hi and stay inside the table's range.
    EXPECT_FALSE(SampleLimitsFit(table, 0, -100, table.m_nMaxStep[0] + 1, &why));
}

} // namespace
} // namespace steprig::test
