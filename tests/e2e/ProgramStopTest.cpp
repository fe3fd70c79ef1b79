// The real program under Xvfb against steprig-sim: a long move ended by a
// click on "Stop" or by Esc. The actuator halts within a chunk, the program
// stays connected and its counter holds what the simulator's motor did; Esc
// once the move has ended leaves as always.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <string>

namespace steprig::e2e {
namespace {

// 5000 steps at speed 100 (code 3): fifty chunks, some 15 s.
constexpr int kSteps = 5000;
constexpr char kHeadUp[] = "40 6D 40 44 40 56 03";
constexpr char kHeadDown[] = "40 6D 40 64 40 56 03";
constexpr char kChunk[] = "40 73 64 A?";
constexpr int kStopAfterMs = 1000;
// The longest wait for the line to go quiet.
constexpr int kQuietTimeoutMs = 20000;

std::string Chunks(int n) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += std::string(" ") + kChunk;
    return s;
}

struct StopCase {
    const char* name;
    bool byEsc;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramStopTest : public testing::TestWithParam<StopCase> {};

TEST_P(ProgramStopTest, StopEndsTheMoveAndKeepsTheConnection) {
    const StopCase& c = GetParam();
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    s.AddSettings("[Device%20setup]\nspeed=100\n");
    Program program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.TypeInto(kMoveSteps, std::to_string(kSteps)));

    ASSERT_TRUE(program.Click(kGo));
    SleepMs(kStopAfterMs);
    if (c.byEsc)
        ASSERT_TRUE(s.Desktop().Key(program.MainWindow(), "Escape"));
    else
        ASSERT_TRUE(program.Click(kGo));
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs)) << FoldedHex(s.Sim().Received());

    // Whole chunks only, far fewer than asked for, and nothing after them:
    // no message, no disconnect.
    const int sent = StepsSent(s.Sim().Received()).steps[0];
    ASSERT_GT(sent, 0);
    ASSERT_LT(sent, kSteps);
    ASSERT_EQ(sent % 100, 0);
    const std::string stopped = std::string(kConnectBytes) + " " + kHeadUp + Chunks(sent / 100);
    EXPECT_EQ(FoldedHex(s.Sim().Received()), stopped);
    auto state = s.Sim().State();
    EXPECT_EQ(state["pos1"], std::to_string(sent));
    EXPECT_EQ(state["connect_a"], "1");
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";

    // A second GO, to the target 0, moves back by the program's counter:
    // the motor ends at 0 exactly when the counter held what it did.
    ASSERT_TRUE(program.Click(kAbsolute));
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "0"));
    ASSERT_TRUE(program.Click(kGo));
    const std::string back = stopped + " " + kHeadDown + Chunks(sent / 100);
    ASSERT_TRUE(WaitForLine(s.Sim(), back, kQuietTimeoutMs)) << FoldedHex(s.Sim().Received());
    // The last chunk's bytes are in; its motion ends some 300 ms later.
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs)) << FoldedHex(s.Sim().Received());
    state = s.Sim().State();
    EXPECT_EQ(state["pos1"], "0");

    // The move has ended: Esc leaves, without a byte.
    ASSERT_TRUE(s.Desktop().Key(program.MainWindow(), "Escape"));
    EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();
    EXPECT_EQ(FoldedHex(s.Sim().Received()), back);
    EXPECT_EQ(IniValue(s.SettingsText(), "Device%20setup", "speed"), "100");
}

INSTANTIATE_TEST_SUITE_P(By, ProgramStopTest,
                         testing::Values(StopCase{"StopClick", false}, StopCase{"Esc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
