// Steprig.exe under wine against steprig-sim: moves and the position files.
// GO with backlash, Save (the file's bytes), Read (asks, then moves) and
// Reset, each checked on the simulator's bytes and motors and on the fields
// of the window.

#include "Screenshot.h"
#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

#include <sstream>

namespace steprig::e2e {
namespace {

// Actuator #2 (channel A, second motor) at speed 50 (code 4), backlash 20.
struct GoCase {
    const char* name;
    const char* steps;
    const char* bytes; // after the connect bytes
    const char* units; // the position field in units
};

void PrintTo(const GoCase& c, std::ostream* out) {
    *out << c.name;
}

const GoCase kGoCases[] = {
    // Upward: 170 steps up (a full chunk and 70), then 20 down.
    {"Up", "150", "40 4D 40 44 40 56 04 40 73 64 A? 40 73 46 A? 40 4D 40 64 40 56 04 40 73 14 A?",
     "0.15mm"},
    // Downward, the side every move ends on: straight.
    {"Down", "-150", "40 4D 40 64 40 56 04 40 73 64 A? 40 73 32 A?", "-0.15mm"},
};

using WineGoTest = WineParamTest<GoCase>;

TEST_P(WineGoTest, GoTakesUpBacklashAndTheFieldShowsTheCounter) {
    const GoCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.TypeInto(IDC_MOVE_STEPS, c.steps));
    ASSERT_TRUE(program.Click(IDC_ACTUATOR[1]));
    ASSERT_TRUE(program.Click(IDC_GO));
    const std::string moved = std::string(kConnectBytes) + " " + c.bytes;
    ASSERT_TRUE(WaitForLine(s.Sim(), moved, kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    auto state = s.Sim().State();
    EXPECT_EQ(state["pos2"], c.steps);
    EXPECT_EQ(state["errors"], "0");
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[1]), c.steps);
    EXPECT_EQ(program.FieldText(IDC_POS_UNITS[1]), c.units);
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), "0");
    EXPECT_FALSE(program.Screenshot("windows-" + CurrentTestName()).empty());

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(FoldedHex(s.Sim().Received()), moved);
}

INSTANTIATE_TEST_SUITE_P(Move, WineGoTest, testing::ValuesIn(kGoCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Tab or Shift+Tab into an amount field selects its text; what is typed then
// replaces the old amount ("1" mm, "100" steps) instead of joining it. Actuator
// #1 has 1000 steps per mm and no backlash, speed 50 (code 4).
struct KeyboardCase {
    const char* name;
    int from; // the control clicked before the key
    const char* key;
    const char* typed;
    const char* bytes; // after the connect bytes
    const char* pos1;
};

void PrintTo(const KeyboardCase& c, std::ostream* out) {
    *out << c.name;
}

constexpr char kHalfMillimetre[] =
    "40 6D 40 44 40 56 04 40 73 64 A? 40 73 64 A? 40 73 64 A? 40 73 64 A? 40 73 64 A?";
constexpr char kThirtySteps[] = "40 6D 40 44 40 56 04 40 73 1E A?";

const KeyboardCase kKeyboardCases[] = {
    {"TabIntoUnits", IDC_STEP, "Tab", "0.5", kHalfMillimetre, "500"},
    {"TabIntoSteps", IDC_MOVE_UNITS, "Tab", "30", kThirtySteps, "30"},
    {"ShiftTabIntoUnits", IDC_MOVE_STEPS, "shift+Tab", "0.5", kHalfMillimetre, "500"},
    {"ShiftTabIntoSteps", IDC_INCREMENTAL, "shift+Tab", "30", kThirtySteps, "30"},
};

using WineKeyboardTest = WineParamTest<KeyboardCase>;

TEST_P(WineKeyboardTest, TypingAfterTabReplacesTheAmount) {
    const KeyboardCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.Click(IDC_INCREMENTAL));
    ASSERT_TRUE(program.Click(c.from));
    ASSERT_TRUE(program.Key(c.key));
    ASSERT_TRUE(program.Type(c.typed));
    ASSERT_TRUE(program.Click(IDC_GO));
    const std::string moved = std::string(kConnectBytes) + " " + c.bytes;
    ASSERT_TRUE(WaitForLine(s.Sim(), moved, kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    EXPECT_EQ(s.Sim().State()["pos1"], c.pos1);
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), c.pos1);

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(FoldedHex(s.Sim().Received()), moved);
}

INSTANTIATE_TEST_SUITE_P(Keyboard, WineKeyboardTest, testing::ValuesIn(kKeyboardCases),
                         [](const auto& info) { return std::string(info.param.name); });

// 150 steps on actuator #3: channel B, a full chunk and 50.
constexpr char kMove3Bytes[] = "C0 ED C0 C4 C0 D6 84 C0 F3 E4 B? C0 F3 B2 B?";

// Connects, moves actuator #3 by 150 steps and waits for the line to rest.
void MoveThird(WineSession& s, WineProgram& program) {
    std::string error;
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.TypeInto(IDC_MOVE_STEPS, "150"));
    ASSERT_TRUE(program.Click(IDC_ACTUATOR[2]));
    ASSERT_TRUE(program.Click(IDC_GO));
    const std::string moved = std::string(kConnectBytes) + " " + kMove3Bytes;
    ASSERT_TRUE(WaitForLine(s.Sim(), moved, kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
}

using WineSaveTest = WineTest;

TEST_F(WineSaveTest, SaveWritesTheFourCountersInCrLfLines) {
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_NO_FATAL_FAILURE(MoveThird(s, program));

    const std::string path = s.WorkPath("positions.txt");
    ASSERT_TRUE(program.Click(IDC_SAVE));
    ASSERT_TRUE(program.ChooseFile("Save As", path, kWineBoxTimeoutMs));
    // The file is written aside and moved into place: once there, whole.
    const double end = NowMs() + kWineBoxTimeoutMs;
    while (ReadFile(path).empty() && NowMs() < end)
        SleepMs(50);
    EXPECT_EQ(ReadFile(path), "0\r\n0\r\n150\r\n0\r\n");
    EXPECT_TRUE(program.WaitBoxes(0, kWineBoxTimeoutMs).empty()) << "a message box";

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
}

struct AnswerCase {
    const char* name;
    const char* key;          // the answer: "y" Yes, "n" No
    const char* positions[4]; // the simulator's motors afterwards
};

void PrintTo(const AnswerCase& c, std::ostream* out) {
    *out << c.name;
}

// The file's fourth position lies beyond #4's upper limit of 1800 steps.
const AnswerCase kReadCases[] = {
    {"Yes", "y", {"120", "-35", "0", "1800"}},
    {"No", "n", {"0", "0", "0", "0"}},
};

using WineReadTest = WineParamTest<AnswerCase>;

TEST_P(WineReadTest, ReadAsksWithTheClampedTargetsThenMoves) {
    const AnswerCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    const std::string path = s.WorkPath("stored.txt");
    WriteFile(path, "120\r\n-35\r\n0\r\n20000\r\n");
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;

    ASSERT_TRUE(program.Click(IDC_READ));
    ASSERT_TRUE(program.ChooseFile("Open", path, kWineBoxTimeoutMs));
    EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Set positions to 120,-35,0,1800 ?");
    ASSERT_TRUE(program.AnswerBox(c.key, kWineBoxTimeoutMs));
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    auto state = s.Sim().State();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(state["pos" + std::to_string(i + 1)], c.positions[i]) << "#" << i + 1;
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), c.positions[0]);

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
}

INSTANTIATE_TEST_SUITE_P(Answer, WineReadTest, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The home return addresses all four actuators in order; only #3 has steps.
struct ResetCase {
    const char* name;
    const char* key;
    const char* homeReturn; // after the move
    const char* pos3;
};

void PrintTo(const ResetCase& c, std::ostream* out) {
    *out << c.name;
}

const ResetCase kResetCases[] = {
    {"Yes", "y",
     " 40 6D 40 44 40 56 04 40 4D 40 44 40 56 04 "
     "C0 ED C0 E4 C0 D6 84 C0 F3 E4 B? C0 F3 B2 B? C0 CD C0 C4 C0 D6 84",
     "0"},
    {"No", "n", "", "150"},
};

using WineResetTest = WineParamTest<ResetCase>;

TEST_P(WineResetTest, ResetAsksThenReturnsHome) {
    const ResetCase& c = GetParam();
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_NO_FATAL_FAILURE(MoveThird(s, program));

    ASSERT_TRUE(program.Click(IDC_RESET));
    EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
    ASSERT_TRUE(program.AnswerBox(c.key, kWineBoxTimeoutMs));
    const std::string expected = std::string(kConnectBytes) + " " + kMove3Bytes + c.homeReturn;
    ASSERT_TRUE(WaitForLine(s.Sim(), expected, kWineLineTimeoutMs))
        << FoldedHex(s.Sim().Received());
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    EXPECT_EQ(s.Sim().State()["pos3"], c.pos3);
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[2]), c.pos3);

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(FoldedHex(s.Sim().Received()), expected);
}

INSTANTIATE_TEST_SUITE_P(Answer, WineResetTest, testing::ValuesIn(kResetCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
