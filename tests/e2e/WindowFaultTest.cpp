// The window in-process on the real port and clock against steprig-sim with a
// fault: how long the move takes to give up, what the operator is told, the
// state the window is left in, and whether its position counter matches the
// step commands the controller received.

#include "SimLog.h"
#include "SupportNames.h"
#include "WindowRig.h"
#include "res/Resource.h"
#include "rig/PositionDoubts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr char kNoAnswer[] = "The controller on COM1 does not answer.\nThe move was stopped; the "
                             "positions shown may be off.";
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

// The command that makes the move: GO, or the home return of Reset or of
// EXIT (both answered Yes), from a position of kSteps.
enum class ECommand { Go, Reset, Exit };

struct FaultCase {
    const char* name;
    std::vector<std::string> options;
    ECommand command;
    int axis;
    double minMs, maxMs;
    bool reconnects; // the line is still there, so Connect works again
};

const FaultCase kFaultCases[] = {
    {"NeverAnswers",
     {"--never-answer"},
     ECommand::Go,
     2,
     kSilentMs - 500,
     kSilentMs + 300 + kSlackMs,
     true},
    // One answer: the move falls silent in its first chunk or, when that
    // answer was the 0, in its second, however late the polls come.
    {"StopsAnsweringMidMove",
     {"--stop-after", "1"},
     ECommand::Go,
     1,
     kSilentMs - 500,
     kSilentMs + kMotorMs + kSlackMs,
     true},
    // Connect (4 bytes) and the move up to its first step command (10).
    {"HangsUpMidMove", {"--hangup-after", "14"}, ECommand::Go, 0, 0, 300 + kSlackMs, false},
    {"BusyForEver",
     {"--busy", "-1"},
     ECommand::Go,
     3,
     kBusyGraceMs,
     kBusyGraceMs + 300 + kSlackMs,
     true},
    {"NeverAnswersDuringReset",
     {"--never-answer"},
     ECommand::Reset,
     1,
     kSilentMs - 500,
     kSilentMs + 300 + kSlackMs,
     true},
    {"NeverAnswersDuringExit",
     {"--never-answer"},
     ECommand::Exit,
     2,
     kSilentMs - 500,
     kSilentMs + 300 + kSlackMs,
     false},
};

void PrintTo(const FaultCase& c, std::ostream* out) {
    *out << c.name;
}

int CommandButton(ECommand command) {
    switch (command) {
    case ECommand::Go:
        return IDC_GO;
    case ECommand::Reset:
        return IDC_RESET;
    case ECommand::Exit:
        break;
    }
    return IDC_EXIT;
}

class WindowFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(WindowFaultTest, MoveGivesUp) {
    const FaultCase& c = GetParam();
    WindowRig rig;
    ASSERT_TRUE(rig.Start(c.options)) << rig.Sim().Output();
    rig.Click(IDC_CONNECT);
    ASSERT_TRUE(rig.ShowsConnected());
    int start[4] = {};
    if (c.command == ECommand::Go) {
        rig.SetMove(c.axis, kSteps, kSpeed);
    } else {
        // Homes are 0: the home return moves this actuator by -kSteps.
        start[c.axis] = kSteps;
        rig.Dlg().m_nPos[c.axis] = kSteps;
        rig.SetMove(c.axis, 0, kSpeed);
        rig.m_bAnswerYes = true;
    }

    const double begin = NowMs();
    rig.Click(CommandButton(c.command));
    const double elapsed = NowMs() - begin;

    EXPECT_GE(elapsed, c.minMs);
    EXPECT_LE(elapsed, c.maxMs);
    EXPECT_EQ(rig.m_messages, std::vector<std::string>{kNoAnswer});
    // No step command went out on a status answer other than a fresh 0.
    EXPECT_EQ(rig.Sim().State()["steps_while_moving"], "0");
    // After the give-up the window asks about the chunk it left in doubt.
    ASSERT_EQ(rig.m_questions.size(), c.command == ECommand::Go ? 1u : 2u);
    EXPECT_NE(rig.m_questions.back().find(" was moving: it stands between "), std::string::npos)
        << rig.m_questions.back();
    EXPECT_TRUE(rig.ShowsNotConnected());
    EXPECT_FALSE(rig.Dlg().m_link.IsConnected());
    const SentSteps sent = StepsSent(rig.Sim().Received());
    EXPECT_GT(sent.commands, 0);
    EXPECT_LT(std::abs(sent.steps[c.axis]), kSteps) << "the move was not cut short";
    // Behind the message the window already showed the connection gone and
    // the positions kept, which are the ones the step commands asked for.
    ASSERT_EQ(rig.m_behindMessages.size(), 1u);
    EXPECT_TRUE(rig.m_behindMessages[0].notConnected);
    for (int axis = 0; axis < 4; ++axis)
        EXPECT_EQ(rig.m_behindMessages[0].posSteps[axis],
                  std::to_string(start[axis] + sent.steps[axis]))
            << "actuator #" << axis + 1;
    if (c.command == ECommand::Exit) {
        // The window has closed; what it held no longer matters, but its
        // settings are kept.
        EXPECT_EQ(rig.Dlg().Result(), IDOK) << "the window stayed open";
        EXPECT_EQ(rig.App().GetProfileInt(kSectionDeviceSetup, kKeySpeed, -1), kSpeed);
    } else {
        // The counters keep exactly what the step commands asked for.
        for (int axis = 0; axis < 4; ++axis)
            EXPECT_EQ(rig.Dlg().m_nPos[axis], start[axis] + sent.steps[axis])
                << "actuator #" << axis + 1;
        EXPECT_EQ(rig.Text(IDC_POS_STEPS[c.axis]), std::to_string(rig.Dlg().m_nPos[c.axis]));
    }
    // Given up without a goodbye: the controller is not listening.
    EXPECT_EQ(rig.Sim().State()["disconnect_cmds"], "0");
    EXPECT_TRUE(rig.Sim().Running());

    if (!c.reconnects)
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

// Lines that add bytes of their own: a stray byte before every answer and
// after every other command, or an echo of every byte. The answer is the last
// byte after the query, so the move ends where asked, quietly, connected.
class WindowNoisyLineTest : public testing::TestWithParam<const char*> {};

TEST_P(WindowNoisyLineTest, MoveEndsWhereAsked) {
    WindowRig rig;
    ASSERT_TRUE(rig.Start({GetParam()})) << rig.Sim().Output();
    rig.Click(IDC_CONNECT);
    ASSERT_TRUE(rig.ShowsConnected());
    rig.SetMove(0, kSteps, kSpeed);
    rig.Click(IDC_GO);
    EXPECT_TRUE(rig.m_messages.empty());
    EXPECT_TRUE(rig.ShowsConnected());
    EXPECT_EQ(rig.Dlg().m_nPos[0], kSteps);
    EXPECT_EQ(rig.Text(IDC_POS_STEPS[0]), std::to_string(kSteps));
    EXPECT_EQ(StepsSent(rig.Sim().Received()).steps[0], kSteps);
    EXPECT_EQ(rig.Sim().State()["steps_while_moving"], "0");
}

INSTANTIATE_TEST_SUITE_P(Lines, WindowNoisyLineTest, testing::Values("--garbage", "--echo"),
                         [](const auto& info) { return std::string(info.param + 2); });

int OpenPortElsewhere(SimSession& sim) {
    return RunTool({E2E_OPEN_PORT_PATH, sim.Link()}, {}, kToolTimeoutMs).status;
}

// While the window holds the port, neither another program nor a second
// window gets it, and the holder's moves go on undisturbed.
TEST(WindowHeldPortTest, OthersAreRefusedWhileConnected) {
    WindowRig rig;
    ASSERT_TRUE(rig.Start({})) << rig.Sim().Output();
    rig.Click(IDC_CONNECT);
    ASSERT_TRUE(rig.ShowsConnected());

    EXPECT_EQ(OpenPortElsewhere(rig.Sim()), 1);
    CSerialPort otherPort;
    std::unique_ptr<CActuatorDlg> other = rig.OpenAnother(otherPort);
    WindowRig::Click(*other, IDC_CONNECT);
    // The other window is a second program for the position journal too:
    // it says so as it starts, which a click that comes first waits for,
    // and then does not connect while the first one records.
    EXPECT_EQ(rig.m_messages,
              (std::vector<std::string>{kJournalHeldElsewhere, kJournalHeldAtConnect}));
    EXPECT_TRUE(WindowRig::ShowsNotConnected(*other));
    other.reset();

    rig.SetMove(0, 150, kSpeed);
    rig.Click(IDC_GO);
    EXPECT_EQ(rig.m_messages.size(), 2u);
    EXPECT_TRUE(rig.ShowsConnected());
    EXPECT_EQ(rig.Dlg().m_nPos[0], 150);
    EXPECT_EQ(rig.Sim().State()["pos1"], "150");

    rig.Click(IDC_CONNECT);
    EXPECT_EQ(OpenPortElsewhere(rig.Sim()), 0);
}

} // namespace
} // namespace steprig::e2e
