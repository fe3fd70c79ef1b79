// The Win32 port and the controller link on the real clock, under wine,
// against the Linux steprig-sim: connect, a move with backlash, a read that
// times out, and the give-up on a dead line and on a silent controller.
#include "FakeOperator.h"
#include "SimLine.h"
#include "SimStateCheck.h"

#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/SerialPort.h"
#include "model/ActuatorTable.h"
#include "motion/Motion.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace steprig::test {
namespace {

std::string Joined(const std::vector<std::string>& bytes, size_t count) {
    std::string out;
    for (size_t i = 0; i < count && i < bytes.size(); ++i)
        out += (i ? " " : "") + bytes[i];
    return out;
}

struct SimPortTest : ::testing::Test {
    CActuatorTable m_table;
    CSerialPort m_port;
    FakeOperator m_op;
    CControllerLink m_link{m_table, m_port, m_op, RealClock()};
    CMotion m_motion{m_table, m_link};
};

// Actuator #3 sits on channel B; with a backlash of 30 the 250 steps go out
// as 280 (100 + 100 + 80) and then 30 back.
TEST_F(SimPortTest, ConnectsAndMovesOnChannelBWithBacklash) {
    SimLine sim({"--line-rate"});
    ASSERT_TRUE(sim.Running());
    m_table.m_nBacklash[2] = 30;
    m_table.m_nMinStep[2] = -10000;
    m_table.m_nMaxStep[2] = 10000;
    ASSERT_TRUE(m_link.OpenController(sim.PortIndex()));
    EXPECT_TRUE(sim.AwaitState("connect_b", "1"));
    EXPECT_EQ(sim.State()["connect_a"], "1");

    m_motion.MoveAxis(2, 250, 100);
    EXPECT_EQ(m_table.m_nPos[2], 250);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_TRUE(m_op.m_messages.empty());
    m_link.CloseController();
    sim.Stop();

    EXPECT_EQ(StateMismatches(sim.State(), {{"pos3", "250"},
                                            {"pos1", "0"},
                                            {"steps_cmds", "4"},
                                            {"select_cmds", "2"},
                                            {"direction_cmds", "2"},
                                            {"speed_cmds", "2"},
                                            {"connect_cmds", "2"},
                                            {"disconnect_cmds", "2"},
                                            {"errors", "0"},
                                            {"connect_b", "0"}}),
              "");
    EXPECT_EQ(Joined(sim.LogBytes("rx"), 4), "40 52 C0 D2");
}

// The port's own timeouts on the real clock: a one-byte read gives up after
// 1000 + 2000 ms. Loose bounds: this checks the behaviour, not the speed.
TEST_F(SimPortTest, ReadThatGetsNothingEndsAtItsTimeout) {
    SimLine sim({"--line-rate"});
    ASSERT_TRUE(sim.Running());
    ASSERT_EQ(m_port.Open(sim.PortIndex(), 57600, 8), 0);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_port.ReadByte(), 255);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(m_port.LastFault(), PortFault::Timeout);
    EXPECT_GE(ms, 2995);
    EXPECT_LT(ms, 3600);
}

// Connect (4 bytes), select, direction, speed (7) and the step command (3),
// then the line is gone: the link gives up at once, keeping the steps sent.
TEST_F(SimPortTest, GivesUpWhenTheLineHangsUp) {
    SimLine sim({"--line-rate", "--hangup-after", "14"});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(m_link.OpenController(sim.PortIndex()));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(m_link.SendMove(0, 250, 100), 0);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_FALSE(m_link.IsConnected());
    EXPECT_EQ(m_port.m_bOpen, 0);
    EXPECT_EQ(m_op.m_messages.size(), 1u);
    EXPECT_EQ(m_table.m_nPos[0], 100);
    EXPECT_LT(ms, 3000) << "a hang-up is not a silent controller";
    sim.Stop();
    EXPECT_EQ(sim.State()["hung_up"], "1");
    EXPECT_EQ(sim.State()["steps_cmds"], "1");
}

// Three unanswered status queries of 3 s each: the chunk in flight counts.
TEST_F(SimPortTest, GivesUpWhenTheControllerNeverAnswers) {
    SimLine sim({"--line-rate", "--never-answer"});
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(m_link.OpenController(sim.PortIndex()));
    EXPECT_EQ(m_link.SendMove(1, 250, 100), 0);
    EXPECT_FALSE(m_link.IsConnected());
    EXPECT_EQ(m_op.m_messages.size(), 1u);
    EXPECT_EQ(m_table.m_nPos[1], 100);
    sim.Stop();
    auto state = sim.State();
    EXPECT_EQ(state["steps_cmds"], "1");
    EXPECT_EQ(state["status_queries"], "3");
    EXPECT_EQ(state["pos2"], "100");
}

// Lines that add bytes of their own before the status answer: a 1000-step
// move still ends where asked, every chunk after its 0, without a message.
class SimPortNoisyLineTest : public SimPortTest,
                             public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(SimPortNoisyLineTest, MoveEndsWhereAsked) {
    SimLine sim(GetParam());
    ASSERT_TRUE(sim.Running());
    ASSERT_TRUE(m_link.OpenController(sim.PortIndex()));
    EXPECT_EQ(m_link.SendMove(0, 1000, 100), 1);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_TRUE(m_op.m_messages.empty());
    m_link.CloseController();
    sim.Stop();
    EXPECT_EQ(
        StateMismatches(
            sim.State(),
            {{"pos1", "1000"}, {"steps_cmds", "10"}, {"steps_while_moving", "0"}, {"errors", "0"}}),
        "");
    EXPECT_EQ(m_table.m_nPos[0], 1000);
}

INSTANTIATE_TEST_SUITE_P(Lines, SimPortNoisyLineTest,
                         ::testing::Values(std::vector<std::string>{"--line-rate", "--garbage"},
                                           std::vector<std::string>{"--line-rate", "--echo"}),
                         [](const auto& info) {
                             return std::string(info.index == 0 ? "Garbage" : "Echo");
                         });

} // namespace
} // namespace steprig::test
