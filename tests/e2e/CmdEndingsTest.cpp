// What steprig-cmd says of a request it does not carry out as asked: a
// target beyond a limit is refused with the limit named, or clamped when
// asked for and then said; a position file a script reads is read strictly;
// a give-up names the port. Nothing goes out for a refusal, not even the
// greeting, and a --json call still prints its object.
#include "CmdSession.h"
#include "HexBytes.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

// Actuator 1: 100 steps a millimetre, limits -1 mm and 1 mm.
constexpr char kConfig[] = "1.pos:\"X stage\";-1;1;\"mm\";200;0;0\n";

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct LimitCase {
    const char* name;
    std::vector<std::string> args;
    const char* file; // written as the file the request names
    const char* said;
};

void PrintTo(const LimitCase& c, std::ostream* os) {
    *os << c.name;
}

const LimitCase kBeyond[] = {
    {"TargetInUnits",
     {"move", "--to", "--units", "1", "30"},
     nullptr,
     "steprig-cmd: Actuator #1: the target 30 mm (3000 steps) lies beyond its upper limit 1 mm "
     "(100 steps).\nsteprig-cmd: Nothing was sent.\n"},
    {"DistanceInSteps",
     {"move", "1", "-150"},
     nullptr,
     "steprig-cmd: Actuator #1: the target -1.5 mm (-150 steps) lies beyond its lower limit -1 "
     "mm (-100 steps).\nsteprig-cmd: Nothing was sent.\n"},
    {"Set", {"set", "101", "0", "0", "0"}, nullptr, "its upper limit 1 mm (100 steps)."},
    {"Read", {"read", "far.pos"}, "-101\r\n", "its lower limit -1 mm (-100 steps)."},
    {"RunLine", {"run", "seq.txt"}, "move 1 150\n", "seq.txt:1: Actuator #1: the target 1.5 mm"},
};

class CmdBeyondLimitTest : public testing::TestWithParam<LimitCase> {};

TEST_P(CmdBeyondLimitTest, IsRefusedNamingTheLimitAndSendsNothing) {
    const LimitCase& c = GetParam();
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    if (c.file)
        WriteFile(cmd.WorkFile(c.args.back()), c.file);
    std::vector<std::string> args = {"--json"};
    args.insert(args.end(), c.args.begin(), c.args.end());

    const CmdResult r = cmd.Run(args);

    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(Has(r.err, c.said)) << r.err;
    EXPECT_TRUE(Has(r.out, "\"result\":\"refused\"")) << r.out;
    EXPECT_FALSE(Has(r.out, "\"clamped\"")) << r.out;
    EXPECT_EQ(Hex(cmd.Sim().Received()), "") << "nothing may be sent";
}

INSTANTIATE_TEST_SUITE_P(Requests, CmdBeyondLimitTest, testing::ValuesIn(kBeyond),
                         [](const auto& i) { return std::string(i.param.name); });

// --clamp asks for the window's rule, on the command line and in a run
// file, and the answer says the target was clamped.
TEST(CmdClampTest, ClampedTargetIsSaid) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    const CmdResult up = cmd.Run({"--json", "move", "--clamp", "--to", "--units", "1", "30"});
    EXPECT_EQ(up.status, 0) << up.err;
    EXPECT_EQ(JsonSteps(up.out)[0], 100) << up.out;
    EXPECT_TRUE(Has(up.out, "\"result\":\"done\",") && Has(up.out, ",\"clamped\":true}")) << up.out;
    EXPECT_TRUE(Has(up.err, "upper limit 1 mm (100 steps); clamped to it.")) << up.err;
    EXPECT_TRUE(WaitForState(cmd.Sim(), "pos1", "100", 30000));

    WriteFile(cmd.WorkFile("seq.txt"), "move --clamp 1 -500\n");
    const CmdResult down = cmd.Run({"--json", "run", "seq.txt"});
    EXPECT_EQ(down.status, 0) << down.err;
    EXPECT_EQ(JsonSteps(down.out)[0], -100) << down.out;
    EXPECT_TRUE(Has(down.out, "\"clamped\":true")) << down.out;
    EXPECT_TRUE(WaitForState(cmd.Sim(), "pos1", "-100", 30000));

    // A target within the limits is not said to be clamped.
    const CmdResult within = cmd.Run({"--json", "move", "--clamp", "1", "50"});
    EXPECT_EQ(within.status, 0) << within.err;
    EXPECT_FALSE(Has(within.out, "\"clamped\"")) << within.out;
}

struct FileCase {
    const char* name;
    const char* text;
    const char* said; // after "steprig-cmd: pos.txt:"
};

void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

const FileCase kBadFiles[] = {
    {"TrailingLetters", "12abc\n", "1: \"12abc\" is not a whole number of steps"},
    {"EmptyLine", "5\r\n\r\n7\r\n", "2: an empty line, not a position"},
    {"Fraction", "-7.9\n", "1: \"-7.9\" is not a whole number of steps"},
    {"Word", "foo\n", "1: \"foo\" is not a whole number of steps"},
    {"ConfigLine", "1.pos:500\n", "1: \"1.pos:500\" is not a whole number of steps"},
    {"SignAlone", "-\n", "1: \"-\" is not a whole number of steps"},
    {"BeyondTheStepRange", "99999999999\n", "1: \"99999999999\" lies beyond the step range"},
    {"FifthLine", "0\n0\n0\n0\n0\n", "5: more than four lines"},
};

class CmdStrictReadTest : public testing::TestWithParam<FileCase> {};

TEST_P(CmdStrictReadTest, BadLineIsNamedAndNothingMoves) {
    const FileCase& c = GetParam();
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteFile(cmd.WorkFile("pos.txt"), c.text);

    const CmdResult r = cmd.Run({"read", "pos.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("steprig-cmd: pos.txt:") + c.said + "\n");

    // In a sequence the line of the sequence comes first.
    WriteFile(cmd.WorkFile("seq.txt"), "read pos.txt\n");
    const CmdResult run = cmd.Run({"run", "seq.txt"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, std::string("seq.txt:1: pos.txt:") + c.said + "\n");
    EXPECT_EQ(Hex(cmd.Sim().Received()), "") << "nothing may be sent";
}

INSTANTIATE_TEST_SUITE_P(Files, CmdStrictReadTest, testing::ValuesIn(kBadFiles),
                         [](const auto& i) { return std::string(i.param.name); });

// Signs and white space around the digits are a number still.
TEST(CmdStrictReadTest, SignedLineWithBlanksIsRead) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteFile(cmd.WorkFile("pos.txt"), " \t-7 \r\n");
    const CmdResult r = cmd.Run({"--json", "read", "pos.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(JsonSteps(r.out)[0], -7) << r.out;
    EXPECT_TRUE(WaitForState(cmd.Sim(), "pos1", "-7", 30000));
}

// The give-up names the port the operator chose, here COM3.
TEST(CmdGiveUpTest, NamesThePort) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start({"--hangup-after", "14"})) << cmd.Sim().Output();
    WriteFile(cmd.SettingsFile("Steprig"),
              "[Device%20setup]\nport=2\nspeed=100\n\n[Ports]\nCOM3=" + cmd.Sim().Link() + "\n");
    const CmdResult r = cmd.Run({"--json", "move", "1", "50"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err, "steprig-cmd: The controller on COM3 does not answer. The move was stopped; "
                     "the positions shown may be off.\n");
    EXPECT_TRUE(Has(r.out, "\"result\":\"gave up\"")) << r.out;
}

} // namespace
} // namespace steprig::e2e
