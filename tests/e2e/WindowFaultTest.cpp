// The window in-process on the real port and clock against steprig-sim with a
// fault: how long the move takes to give up, what the operator is told, the
// state the window is left in, and whether its position counter matches the
// step commands the controller received.

#include "ChildProcess.h"
#include "SimLog.h"
#include "WindowRig.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr char kNoAnswer[] =
    "The controller does not answer.\nThe move was stopped; the positions shown may be off.";
constexpr char kCantConnect[] = "Can't connect to device.\nCheck power, cable and port selection";
constexpr char kReconnectBytes[] = "40 52 C0 D2 40 72 C0 F2";

// Room for a loaded machine on top of each bound.
constexpr double kSlackMs = 4000;
// Three unanswered status queries of 3 s each.
constexpr double kSilentMs = 9000;
// Busy answers are borne this long past the chunk's motor time.
constexpr double kBusyGraceMs = 10000;
constexpr int kSpeed = 100; // 3 ms a step
constexpr int kSteps = 250; // chunks of 100, 100 and 50
constexpr double kMotorMs = kSteps * 3;
constexpr int kToolTimeoutMs = 10000;
constexpr int kLineTimeoutMs = 5000;

struct SFaultCase {
    const char* name;
    std::vector<std::string> options;
    int axis;
    double minMs, maxMs;
    bool lineStaysUp; // the simulator keeps its terminal, so Connect works again
};

const SFaultCase kFaultCases[] = {
    {"NeverAnswers", {"--never-answer"}, 2, kSilentMs - 500, kSilentMs + 300 + kSlackMs, true},
    {"StopsAnsweringMidMove",
     {"--stop-after", "2"},
     1,
     kSilentMs - 500,
     kSilentMs + kMotorMs + kSlackMs,
     true},
    // Connect (4 bytes) and the move up to its first step command (10).
    {"HangsUpMidMove", {"--hangup-after", "14"}, 0, 0, 300 + kSlackMs, false},
    {"BusyForEver", {"--busy", "-1"}, 3, kBusyGraceMs, kBusyGraceMs + 300 + kSlackMs, true},
    {"AnswersGarbage", {"--garbage"}, 0, kBusyGraceMs, kBusyGraceMs + 300 + kSlackMs, true},
};

void PrintTo(const SFaultCase& c, std::ostream* out) {
    *out << c.name;
}

class WindowFaultTest : public testing::TestWithParam<SFaultCase> {};

TEST_P(WindowFaultTest, MoveGivesUp) {
    const SFaultCase& c = GetParam();
    CWindowRig rig;
    ASSERT_TRUE(rig.Start(c.options)) << rig.Sim().Output();
    rig.Click(IDC_CONNECT);
    ASSERT_TRUE(rig.ShowsConnected());
    rig.SetMove(c.axis, kSteps, kSpeed);

    const double start = NowMs();
    rig.Click(IDC_GO);
    const double elapsed = NowMs() - start;

    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    EXPECT_EQ(rig.m_messages, std::vector<std::string>{kNoAnswer});
    EXPECT_TRUE(rig.ShowsNotConnected());
    EXPECT_FALSE(rig.Dlg().m_link.IsConnected());
    // The counters keep exactly what the step commands asked for.
    const SStepsSent sent = StepsSent(rig.Sim().Received());
    EXPECT_GT(sent.commands, 0);
    EXPECT_LT(sent.steps[c.axis], kSteps) << "the move was not cut short";
    for (int axis = 0; axis < 4; ++axis)
        EXPECT_EQ(rig.Dlg().m_nPos[axis], sent.steps[axis]) << "actuator #" << axis + 1;
    EXPECT_EQ(rig.Text(IDC_POS_STEPS[c.axis]), std::to_string(sent.steps[c.axis]));
    // Given up without a goodbye: the controller is not listening.
    EXPECT_EQ(rig.Sim().State()["disconnect_cmds"], "0");
    EXPECT_TRUE(rig.Sim().Running());

    if (!c.lineStaysUp)
        return;
    // The port was given back whole: connecting again works.
    rig.Click(IDC_CONNECT);
    EXPECT_TRUE(rig.ShowsConnected());
    rig.Click(IDC_CONNECT);
    EXPECT_TRUE(rig.ShowsNotConnected());
    EXPECT_EQ(rig.m_messages.size(), 1u);
    EXPECT_TRUE(WaitForTail(rig.Sim(), kReconnectBytes, kLineTimeoutMs))
        << Hex(rig.Sim().Received());
}

INSTANTIATE_TEST_SUITE_P(Controller, WindowFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

int OpenPortElsewhere(CSimSession& sim) {
    return RunTool({E2E_OPEN_PORT_PATH, sim.Link()}, {}, kToolTimeoutMs).status;
}

// While the window holds the port, neither another program nor a second
// window gets it, and the holder's moves go on undisturbed.
TEST(WindowHeldPortTest, OthersAreRefusedWhileConnected) {
    CWindowRig rig;
    ASSERT_TRUE(rig.Start({})) << rig.Sim().Output();
    rig.Click(IDC_CONNECT);
    ASSERT_TRUE(rig.ShowsConnected());

    EXPECT_EQ(OpenPortElsewhere(rig.Sim()), 1);
    CSerialPort otherPort;
    std::unique_ptr<CActuatorDlg> other = rig.OpenAnother(otherPort);
    CWindowRig::Click(*other, IDC_CONNECT);
    EXPECT_EQ(rig.m_messages, std::vector<std::string>{kCantConnect});
    EXPECT_TRUE(CWindowRig::ShowsNotConnected(*other));
    other.reset();

    rig.SetMove(0, 150, kSpeed);
    rig.Click(IDC_GO);
    EXPECT_EQ(rig.m_messages.size(), 1u);
    EXPECT_TRUE(rig.ShowsConnected());
    EXPECT_EQ(rig.Dlg().m_nPos[0], 150);
    EXPECT_EQ(rig.Sim().State()["pos1"], "150");

    rig.Click(IDC_CONNECT);
    EXPECT_EQ(OpenPortElsewhere(rig.Sim()), 0);
}

} // namespace
} // namespace steprig::e2e
