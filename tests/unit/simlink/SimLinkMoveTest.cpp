// Moves through the real serial port and controller link, on the real clock,
// against steprig-sim; checked on the simulator's byte log and state file.
#include "FakeOperator.h"
#include "SimRunner.h"
#include "SimStateCheck.h"
#include "SpoiledLine.h"
#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/PortNames.h"
#include "link/SerialPort.h"
#include "model/ActuatorTable.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

namespace steprig::test {
namespace {

// The received bytes with every run of status queries folded into "A?" or
// "B?", and the answers to each run.
struct FoldedLog {
    std::string strSent;
    std::vector<std::vector<std::string>> answers;
};

FoldedLog Fold(const std::vector<std::string>& rx, const std::vector<std::string>& tx) {
    FoldedLog log;
    size_t answer = 0;
    for (size_t i = 0; i < rx.size(); ++i) {
        const bool bQuery = i + 1 < rx.size() && ((rx[i] == "40" && rx[i + 1] == "53") ||
                                                  (rx[i] == "C0" && rx[i + 1] == "D3"));
        if (!bQuery) {
            log.strSent += rx[i] + " ";
            continue;
        }
        const std::string mark = rx[i] == "40" ? "A? " : "B? ";
        if (log.strSent.size() < 3 || log.strSent.compare(log.strSent.size() - 3, 3, mark) != 0) {
            log.strSent += mark;
            log.answers.emplace_back();
        }
        if (answer < tx.size())
            log.answers.back().push_back(tx[answer++]);
        ++i;
    }
    return log;
}

class SimLinkMoveTest : public testing::Test {
protected:
    void TearDown() override { SetPortDevice(0, ""); }

    void StartSim(std::vector<std::string> options = {}) {
        options.push_back("--quiet");
        ASSERT_TRUE(m_sim.Start(options)) << m_sim.Output();
    }
    bool Connect() {
        SetPortDevice(0, m_sim.Link());
        return m_link.OpenController(0);
    }

    SimRunner m_sim;
    CActuatorTable m_table;
    CSerialPort m_port;
    FakeOperator m_op;
    CControllerLink m_link{m_table, m_port, m_op, RealClock()};
};

TEST_F(SimLinkMoveTest, SmallMovesAtFullSpeed) {
    StartSim();
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_link.SendMove(0, 5, 100), 1);
    EXPECT_EQ(m_link.SendMove(2, -150, 100), 1);
    EXPECT_EQ(m_link.SendMove(1, 0, 100), 1);
    m_link.CloseController();
    // A second session on the same terminal.
    ASSERT_TRUE(Connect());
    m_link.CloseController();
    EXPECT_TRUE(m_op.m_messages.empty());
    ASSERT_EQ(m_sim.Stop(SIGTERM), 0);

    EXPECT_EQ(StateMismatches(m_sim.State(), {{"pos1", "5"},
                                              {"pos2", "0"},
                                              {"pos3", "-150"},
                                              {"pos4", "0"},
                                              {"connect_a", "0"},
                                              {"connect_b", "0"},
                                              {"steps_cmds", "3"},
                                              {"errors", "0"}}),
              "");
    EXPECT_EQ(m_table.m_nPos[0], 5);
    EXPECT_EQ(m_table.m_nPos[2], -150);

    const FoldedLog log = Fold(m_sim.LogBytes("rx"), m_sim.LogBytes("tx"));
    EXPECT_EQ(log.strSent, "40 52 C0 D2 "
                           "40 6D 40 44 40 56 03 40 73 05 A? "
                           "C0 ED C0 E4 C0 D6 83 C0 F3 E4 B? C0 F3 B2 B? "
                           "40 4D 40 44 40 56 03 "
                           "40 72 C0 F2 "
                           "40 52 C0 D2 40 72 C0 F2 ");
    ASSERT_EQ(log.answers.size(), 3u);
    for (const auto& answers : log.answers) {
        ASSERT_FALSE(answers.empty());
        EXPECT_EQ(answers.back(), "00");
        for (size_t i = 0; i + 1 < answers.size(); ++i)
            EXPECT_EQ(answers[i], "01");
    }
    // How many busy answers come before the 0 depends on how late the link's
    // sleep ends on a loaded machine, so only their form is checked above.
}

TEST_F(SimLinkMoveTest, HangUpAfterTheStepCommandDropsTheConnection) {
    // Connect (4 bytes), select, direction, speed (7) and the step command (3).
    StartSim({"--hangup-after", "14"});
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_link.SendMove(0, 5, 100), 0);
    EXPECT_FALSE(m_link.IsConnected());
    EXPECT_EQ(m_op.m_messages.size(), 1u);
    EXPECT_EQ(m_table.m_nPos[0], 5); // the step command went out
    ASSERT_EQ(m_sim.Stop(SIGTERM), 0);
    EXPECT_EQ(m_sim.State()["hung_up"], "1");
    EXPECT_EQ(m_sim.State()["steps_cmds"], "1");
}

// Lines that add bytes of their own: the answer to a status query is the
// last byte that arrives right after it, so a 1000-step move ends where
// asked, no chunk goes out while the motor runs, and nothing is reported.
struct NoisyLineCase {
    const char* name;
    std::vector<std::string> options;
};

void PrintTo(const NoisyLineCase& c, std::ostream* os) {
    *os << c.name;
}

class NoisyLineTest : public SimLinkMoveTest, public testing::WithParamInterface<NoisyLineCase> {};

TEST_P(NoisyLineTest, MoveEndsWhereAsked) {
    StartSim(GetParam().options);
    ASSERT_TRUE(Connect());
    EXPECT_EQ(m_link.SendMove(0, 1000, 100), 1);
    EXPECT_TRUE(m_link.IsConnected());
    m_link.CloseController();
    EXPECT_TRUE(m_op.m_messages.empty());
    ASSERT_EQ(m_sim.Stop(SIGTERM), 0);
    EXPECT_EQ(
        StateMismatches(
            m_sim.State(),
            {{"pos1", "1000"}, {"steps_cmds", "10"}, {"steps_while_moving", "0"}, {"errors", "0"}}),
        "");
    EXPECT_EQ(m_table.m_nPos[0], 1000);
}

INSTANTIATE_TEST_SUITE_P(Lines, NoisyLineTest,
                         testing::Values(NoisyLineCase{"Garbage", {"--garbage"}},
                                         NoisyLineCase{"GarbageAtLineRate",
                                                       {"--garbage", "--line-rate"}},
                                         NoisyLineCase{"Echo", {"--echo"}},
                                         NoisyLineCase{"EchoAtLineRate", {"--echo", "--line-rate"}},
                                         NoisyLineCase{"EchoAndGarbageBehindAnAdapter",
                                                       {"--echo", "--garbage", "--latency", "16"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// Step counts 13, 17 and 19 are CR, XON and XOFF: a terminal left with CR
// translation or software flow control would change or swallow them.
TEST_F(SimLinkMoveTest, SpoiledLineCarriesControlCharacterStepCounts) {
    StartSim();
    ASSERT_TRUE(SpoilLine(m_sim.PtyPath()));
    ASSERT_TRUE(Connect());
    for (int steps : {13, 17, 19})
        EXPECT_EQ(m_link.SendMove(0, steps, 100), 1);
    m_link.CloseController();
    EXPECT_TRUE(m_op.m_messages.empty());
    ASSERT_EQ(m_sim.Stop(SIGTERM), 0);
    EXPECT_EQ(
        StateMismatches(m_sim.State(), {{"pos1", "49"}, {"steps_cmds", "3"}, {"errors", "0"}}), "");
    const FoldedLog log = Fold(m_sim.LogBytes("rx"), m_sim.LogBytes("tx"));
    EXPECT_EQ(log.strSent, "40 52 C0 D2 "
                           "40 6D 40 44 40 56 03 40 73 0D A? "
                           "40 6D 40 44 40 56 03 40 73 11 A? "
                           "40 6D 40 44 40 56 03 40 73 13 A? "
                           "40 72 C0 F2 ");
}

} // namespace
} // namespace steprig::test
