/*
 * Tests ParseSimOptions through a helper that prepends a program name, as a real argv holds. One
 * test sets every option at once and checks each field, including motor starts at both int limits;
 * another checks the defaults when only --link is given. A table of bad argument lists requires
 * parsing to fail with an error containing a given fragment, and a last test requires the help
 * text to name each option and several state keys.
 */
#include "sim/SimOptions.h"

#include <gtest/gtest.h>

#include <climits>
#include <ostream>
#include <string>
#include <vector>

namespace steprig {
namespace {

// args is taken by value, so the inserted program name never reaches the caller's list; data()
// gives the const char* array used as argv.
bool Parse(std::vector<const char*> args, SimOptions& options, std::string& error) {
    args.insert(args.begin(), "steprig-sim");
    return ParseSimOptions(static_cast<int>(args.size()), args.data(), options, error);
}

TEST(SimOptionsTest, TakesEveryOption) {
    SimOptions options;
    std::string error;
    // Flags such as --line-rate and --garbage sit between options with values, showing that flags
    // consume no following argument.
    ASSERT_TRUE(Parse({"--link",      "/tmp/l",         "--log",
                       "a.log",       "--state",        "s.txt",
                       "--line-rate", "--never-answer", "--busy",
                       "-1",          "--stop-after",   "7",
                       "--garbage",   "--hangup-after", "12",
                       "--quiet",     "--echo",         "--latency",
                       "16",          "--motors",       "120,-2147483648,0,2147483647"},
                      options, error))
        << error;
    EXPECT_EQ(options.strLink, "/tmp/l");
    EXPECT_EQ(options.strLog, "a.log");
    EXPECT_EQ(options.strState, "s.txt");
    EXPECT_TRUE(options.bLineRate && options.bQuiet && options.faults.bNeverAnswer &&
                options.faults.bGarbage && options.faults.bEcho);
    EXPECT_EQ(options.nLatencyMs, 16);
    EXPECT_EQ(options.faults.nBusy, -1);
    EXPECT_EQ(options.faults.nStopAfter, 7);
    EXPECT_EQ(options.nHangupAfter, 12);
    // nStart holds four starts; comparing as vectors gives one readable diff on failure.
    EXPECT_EQ(std::vector<int>(options.nStart, options.nStart + 4),
              (std::vector<int>{120, INT_MIN, 0, INT_MAX}));
}

TEST(SimOptionsTest, DefaultsInjectNoFault) {
    SimOptions options;
    std::string error;
    ASSERT_TRUE(Parse({"--link", "/tmp/l"}, options, error));
    EXPECT_FALSE(options.faults.bNeverAnswer || options.faults.bGarbage || options.faults.bEcho ||
                 options.bLineRate);
    EXPECT_EQ(options.nLatencyMs, 0);
    EXPECT_EQ(options.faults.nBusy, 0);
    // Off is -1 for stop-after and hang-up, while busy uses 0 for no fault.
    EXPECT_EQ(options.faults.nStopAfter, -1);
    EXPECT_EQ(options.nHangupAfter, -1);
    EXPECT_EQ(std::vector<int>(options.nStart, options.nStart + 4), std::vector<int>(4, 0));
}

struct BadCase {
    const char* name;
    std::vector<const char*> args;
    const char* message;
};

void PrintTo(const BadCase& c, std::ostream* os) {
    *os << c.name;
}

class SimBadOptionsTest : public testing::TestWithParam<BadCase> {};

TEST_P(SimBadOptionsTest, RefusesWithAMessage) {
    SimOptions options;
    std::string error;
    // Parse's result is checked first, then the error text is searched for the case's fragment.
    EXPECT_FALSE(Parse(GetParam().args, options, error));
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

// The lower bounds show here: busy accepts -1 but not -2, stop-after and latency reject negatives;
// trailing text, empty motor fields, counts other than four and values beyond int are all refused.
INSTANTIATE_TEST_SUITE_P(
    Table, SimBadOptionsTest,
    testing::Values(
        BadCase{"NoLink", {}, "--link PATH is required"},
        BadCase{"OnlyLog", {"--log", "x"}, "--link PATH is required"},
        BadCase{"LinkWithoutValue", {"--link"}, "--link needs a value"},
        BadCase{"BusyNotANumber", {"--link", "l", "--busy", "x"}, "--busy needs a whole number"},
        BadCase{"BusyBelowMinusOne", {"--link", "l", "--busy", "-2"}, "at least -1"},
        BadCase{"StopAfterNegative", {"--link", "l", "--stop-after", "-1"}, "at least 0"},
        BadCase{"HangupWithoutValue", {"--link", "l", "--hangup-after"}, "--hangup-after needs"},
        BadCase{"BusyTrailingText", {"--link", "l", "--busy", "3x"}, "--busy needs"},
        BadCase{"LatencyNegative", {"--link", "l", "--latency", "-16"}, "at least 0"},
        BadCase{"LatencyWithoutValue", {"--link", "l", "--latency"}, "--latency needs"},
        BadCase{"MotorsTooFew", {"--link", "l", "--motors", "1,2,3"}, "--motors needs four"},
        BadCase{"MotorsTooMany", {"--link", "l", "--motors", "1,2,3,4,5"}, "--motors needs four"},
        BadCase{"MotorsEmptyOne", {"--link", "l", "--motors", "1,,3,4"}, "--motors needs four"},
        BadCase{
            "MotorsBeyondInt", {"--link", "l", "--motors", "0,0,0,2147483648"}, "--motors needs"},
        BadCase{"MotorsWithoutValue", {"--link", "l", "--motors"}, "--motors needs four"},
        BadCase{"UnknownOption", {"--link", "l", "--fast"}, "unknown option --fast"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SimOptionsTest, HelpNamesEveryOption) {
    const std::string help = SimHelpText();
    // Besides options, the help must mention state file keys such as pos1, steps_cmds and errors.
    for (const char* option :
         {"--link", "--log", "--state", "--line-rate", "--never-answer", "--busy", "--stop-after",
          "--garbage", "--hangup-after", "--quiet", "--echo", "--latency", "--motors", "pos1",
          "steps_cmds", "steps_while_moving", "status_queries", "errors"})
        EXPECT_NE(help.find(option), std::string::npos) << option;
}

} // namespace
} // namespace steprig
