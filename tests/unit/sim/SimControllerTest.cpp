/*
 * Drives the simulated controller one byte at a time: Feed takes a received byte and appends any
 * answer to a buffer, and Advance moves simulated time on in milliseconds. A step command keeps
 * its channel busy for steps times the speed code, which is 4 ms when no speed command has been
 * given; status answers 1 while busy and 0 when idle. The tests read motor positions, connect
 * flags, counters, the kept errors and the state text, and they check how SimFaults options change
 * the answers. SimElapsed turns clock readings into the time to advance.
 */
#include "sim/SimController.h"
#include "sim/SimState.h"
#include "sim/SimTiming.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>
#include <vector>

namespace steprig {
namespace {

using Bytes = std::vector<std::uint8_t>;

class SimControllerTest : public testing::Test {
protected:
    // The faults are fixed at construction; fixtures built without any get a fault-free
    // controller.
    explicit SimControllerTest(const SimFaults& faults = {}) : m_sim(faults) {}

    // Feeds the bytes and returns everything the controller answers.
    Bytes Send(const Bytes& bytes) {
        Bytes tx;
        for (std::uint8_t byte : bytes)
            m_sim.Feed(byte, tx);
        return tx;
    }
    int StatusA() { return Answer({0x40, 0x53}); }
    int StatusB() { return Answer({0xC0, 0xD3}); }
    int Answer(const Bytes& query) {
        const Bytes tx = Send(query);
        // Both a missing answer and stray extra bytes give -1, so a status check fails on either.
        return tx.size() == 1 ? tx[0] : -1;
    }
    int Pos(int motor) const { return m_sim.Motors().Position(motor); }

    SimController m_sim;
};

TEST_F(SimControllerTest, MovesFirstMotorInChunksOnChannelA) {
    // Setup bytes draw no answer; the step size is set to 4 ms here.
    EXPECT_TRUE(Send({0x40, 0x6D, 0x40, 0x44, 0x40, 0x56, 0x04}).empty());
    Send({0x40, 0x73, 0x64});
    EXPECT_EQ(StatusA(), 1);
    m_sim.Advance(360); // the client's wait: 90 x k
    // With 100 steps at 4 ms the motor has made 90 steps after 360 ms and all of them at 400 ms.
    // The third command of 50 steps takes 200 ms and ends at 250. The five status calls and three
    // step commands are counted.
    EXPECT_EQ(StatusA(), 1);
    EXPECT_EQ(Pos(0), 90);
    m_sim.Advance(40);
    EXPECT_EQ(StatusA(), 0);
    EXPECT_EQ(Pos(0), 100);
    Send({0x40, 0x73, 0x64});
    m_sim.Advance(400);
    Send({0x40, 0x73, 0x32});
    m_sim.Advance(199);
    EXPECT_EQ(StatusA(), 1);
    m_sim.Advance(1);
    EXPECT_EQ(StatusA(), 0);
    EXPECT_EQ(Pos(0), 250);
    EXPECT_EQ(Pos(1) + Pos(2) + Pos(3), 0);
    EXPECT_EQ(m_sim.Counters().nSteps, 3);
    EXPECT_EQ(m_sim.Counters().nStatus, 5);
    EXPECT_EQ(m_sim.Counters().nErrors, 0);
}

TEST_F(SimControllerTest, MovesThirdMotorDownOnChannelB) {
    // A speed of 3 ms and 5 steps down: after 7 ms two whole steps are done, and after 15 ms all
    // five.
    Send({0xC0, 0xED, 0xC0, 0xE4, 0xC0, 0xD6, 0x83, 0xC0, 0xF3, 0x85});
    m_sim.Advance(7);
    EXPECT_EQ(Pos(2), -2);
    EXPECT_EQ(StatusA(), 0); // channel A is idle meanwhile
    m_sim.Advance(7);
    EXPECT_EQ(StatusB(), 1);
    m_sim.Advance(1);
    EXPECT_EQ(StatusB(), 0);
    EXPECT_EQ(Pos(2), -5);
    EXPECT_EQ(Pos(0) + Pos(1) + Pos(3), 0);
}

TEST_F(SimControllerTest, SecondMotorsAndConnectFlags) {
    // The connect byte sets only the flag of its own channel, and its lower-case form later clears
    // channel A alone.
    Send({0x40, 0x52, 0xC0, 0xD2});
    EXPECT_TRUE(m_sim.Connected(0) && m_sim.Connected(1));
    // Unlike the select byte used in the first test, this one moves each channel's second motor:
    // motor 1 on A and motor 3 on B.
    Send({0x40, 0x4D, 0x40, 0x73, 0x02, 0xC0, 0xCD, 0xC0, 0xE4, 0xC0, 0xF3, 0x83});
    m_sim.Advance(100);
    EXPECT_EQ(Pos(1), 2);
    EXPECT_EQ(Pos(3), -3);
    Send({0x40, 0x72});
    EXPECT_FALSE(m_sim.Connected(0));
    EXPECT_TRUE(m_sim.Connected(1));
}

TEST_F(SimControllerTest, StepCommandWhileMovingRunsAfterTheRunningOne) {
    // 10 up, then 5 down, both at the default 4 ms per step.
    Send({0x40, 0x73, 0x0A, 0x40, 0x64, 0x40, 0x73, 0x05});
    // The second command queues behind the first, so 15 steps at 4 ms end at 60 ms and the motor
    // stands at 10 - 5 = 5.
    m_sim.Advance(40);
    EXPECT_EQ(Pos(0), 10);
    EXPECT_EQ(StatusA(), 1);
    m_sim.Advance(19);
    EXPECT_EQ(StatusA(), 1);
    m_sim.Advance(1);
    EXPECT_EQ(StatusA(), 0);
    EXPECT_EQ(Pos(0), 5);
}

TEST_F(SimControllerTest, KeepsTheLastErrorsAndCountsAll) {
    for (int i = 0; i < kSimKeptErrors + 2; ++i)
        Send({static_cast<std::uint8_t>(0x01 + i)});
    EXPECT_EQ(m_sim.Counters().nErrors, kSimKeptErrors + 2);
    ASSERT_EQ(m_sim.Errors().size(), static_cast<size_t>(kSimKeptErrors));
    EXPECT_NE(m_sim.Errors().back().find("0x07"), std::string::npos);
    EXPECT_NE(m_sim.Errors().front().find("0x03"), std::string::npos);
    Send({0x40, 0x73, 0x00}); // a bad step count moves nothing
    m_sim.Advance(1000);
    EXPECT_EQ(Pos(0), 0);
}

TEST_F(SimControllerTest, StateFileShowsPositionsFlagsAndCounts) {
    // There is no speed command on B, so 5 steps at the default 4 ms are done after 20 ms and
    // motor 3 stands at -5. The trailing 0x12 has no address byte before it and gives the single
    // error. Twelve bytes come in and one answer goes out.
    Send({0x40, 0x52, 0xC0, 0xED, 0xC0, 0xE4, 0xC0, 0xF3, 0x85, 0x12});
    m_sim.Advance(20);
    StatusB();
    const std::string state = FormatSimState(m_sim, {0, true});
    for (const char* line : {"pos1=0\n", "pos3=-5\n", "connect_a=1\n", "connect_b=0\n",
                             "speed_b=4\n", "steps_cmds=1\n", "status_queries=1\n", "errors=1\n",
                             "error1=missing address byte before 0x12\n", "bytes_rx=12\n",
                             "bytes_tx=1\n", "hung_up=1\n"})
        EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
}

// Motor time of one step command: n x k ms, k from the channel's last speed
// command or 4 before any.
struct MotorTimeCase {
    int speedCode; // 0 = no speed command
    int steps;
};

void PrintTo(const MotorTimeCase& c, std::ostream* os) {
    *os << c.steps << " steps at " << (c.speedCode ? std::to_string(c.speedCode) : "default")
        << " ms";
}

class SimMotorTimeTest : public SimControllerTest,
                         public testing::WithParamInterface<MotorTimeCase> {};

TEST_P(SimMotorTimeTest, BusyForStepsTimesSpeedCode) {
    const MotorTimeCase& c = GetParam();
    if (c.speedCode)
        Send({0xC0, 0xD6, static_cast<std::uint8_t>(c.speedCode | 0x80)});
    Send({0xC0, 0xF3, static_cast<std::uint8_t>(c.steps | 0x80)});
    const int k = c.speedCode ? c.speedCode : 4;
    // Half a millisecond before the end the last step has not finished, so the channel is busy and
    // one step short.
    m_sim.Advance(c.steps * k - 0.5);
    EXPECT_EQ(StatusB(), 1);
    EXPECT_EQ(Pos(2), c.steps - 1);
    m_sim.Advance(0.5);
    EXPECT_EQ(StatusB(), 0);
    EXPECT_EQ(Pos(2), c.steps);
}

// Speed codes and step counts stay below 128 because the test ORs them with 0x80. For example, the
// case {64, 2} takes 2 x 64 = 128 ms.
INSTANTIATE_TEST_SUITE_P(Table, SimMotorTimeTest,
                         testing::Values(MotorTimeCase{0, 10}, MotorTimeCase{3, 100},
                                         MotorTimeCase{126, 1}, MotorTimeCase{64, 2}));

// Status answers to four queries on an idle channel.
struct FaultCase {
    const char* name;
    SimFaults faults;
    Bytes answers;
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    *os << c.name;
}

class SimFaultTest : public testing::TestWithParam<FaultCase> {};

TEST_P(SimFaultTest, AnswersStatusQueries) {
    SimController sim(GetParam().faults);
    Bytes tx;
    for (int i = 0; i < 4; ++i) {
        sim.Feed(0x40, tx);
        sim.Feed(0x53, tx);
    }
    EXPECT_EQ(tx, GetParam().answers);
    // Queries are counted even when a fault suppresses their answer.
    EXPECT_EQ(sim.Counters().nStatus, 4);
}

SimFaults Faults(bool never, long busy, long stopAfter) {
    SimFaults faults;
    faults.bNeverAnswer = never;
    faults.nBusy = busy;
    faults.nStopAfter = stopAfter;
    return faults;
}

// A busy count makes the first answers 1 on an idle channel; -1 keeps it busy for ever, or never
// stops it. A stop count answers that many queries and then goes silent, and 0 silences them all.
// BusyThenStop answers one 1 and one 0 and then nothing.
const FaultCase kFaultCases[] = {
    {"None", {}, {0, 0, 0, 0}},
    {"NeverAnswer", Faults(true, 0, -1), {}},
    {"BusyTwo", Faults(false, 2, -1), {1, 1, 0, 0}},
    {"BusyForEver", Faults(false, -1, -1), {1, 1, 1, 1}},
    {"StopAfterThree", Faults(false, 0, 3), {0, 0, 0}},
    {"StopAfterNone", Faults(false, 0, 0), {}},
    {"BusyThenStop", Faults(false, 1, 2), {1, 0}},
};

INSTANTIATE_TEST_SUITE_P(Table, SimFaultTest, testing::ValuesIn(kFaultCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A noisy line: a stray nonzero byte before every status answer, which is
// still the true one, and one after every other command.
TEST(SimGarbageTest, StrayBytesBeforeAnswersAndAfterCommands) {
    SimFaults faults;
    faults.bGarbage = true;
    SimController sim(faults);
    Bytes tx;
    for (std::uint8_t byte : {0x40, 0x73, 0x0A}) // 10 steps of 4 ms
        sim.Feed(byte, tx);
    ASSERT_EQ(tx.size(), 1u);
    EXPECT_NE(tx[0], 0);
    Bytes answers;
    for (int i = 0; i < 50; ++i) {
        tx.clear();
        sim.Feed(0x40, tx);
        sim.Feed(0x53, tx);
        ASSERT_EQ(tx.size(), 2u);
        EXPECT_NE(tx[0], 0) << "query " << i;
        // Query i comes at 4i ms, so the 10 steps of 4 ms make the first ten queries answer 1 and
        // the rest 0.
        EXPECT_EQ(tx[1], i < 10 ? 1 : 0) << "query " << i;
        answers.push_back(tx[0]);
        sim.Advance(4);
    }
    // Not one constant.
    EXPECT_LT(std::count(answers.begin(), answers.end(), answers[0]), 50);
    // One stray byte after the step command plus two bytes for each of the 50 queries gives 101.
    EXPECT_EQ(sim.Counters().nBytesTx, 101);
}

// An echoing line: each byte comes back at once, ahead of the answer it
// brings; a stray byte comes after the echo of the command it follows.
TEST(SimEchoTest, EveryByteComesBackBeforeItsAnswer) {
    SimFaults faults;
    faults.bEcho = true;
    SimController sim(faults);
    Bytes tx;
    for (std::uint8_t byte : {0x40, 0x73, 0x0A, 0x40, 0x53})
        sim.Feed(byte, tx);
    // Five echoed bytes plus the status answer make six.
    EXPECT_EQ(tx, (Bytes{0x40, 0x73, 0x0A, 0x40, 0x53, 1}));
    EXPECT_EQ(sim.Counters().nBytesTx, 6);
    faults.bGarbage = true;
    SimController noisy(faults);
    tx.clear();
    for (std::uint8_t byte : {0x40, 0x6D})
        noisy.Feed(byte, tx);
    ASSERT_EQ(tx.size(), 3u);
    EXPECT_EQ(tx[1], 0x6D);
    EXPECT_NE(tx[2], 0);
}

TEST(SimGarbageTest, NoStrayWithoutAnAnswer) {
    SimFaults faults;
    faults.bGarbage = true;
    faults.bNeverAnswer = true;
    SimController sim(faults);
    Bytes tx;
    sim.Feed(0x40, tx);
    sim.Feed(0x53, tx);
    EXPECT_TRUE(tx.empty());
}

// A client that does not wait for the answer 0 is caught in the count.
TEST_F(SimControllerTest, CountsStepCommandsWhileMoving) {
    Send({0x40, 0x73, 0x0A});
    // The second A command at 20 ms arrives while the first still has 20 ms to run, so it is
    // counted. The B command goes to an idle channel. By 120 ms both A commands have finished at
    // 80 ms, so the last one is not counted either.
    m_sim.Advance(20);
    Send({0x40, 0x73, 0x0A, 0xC0, 0xF3, 0x81}); // channel B is idle
    m_sim.Advance(100);
    Send({0x40, 0x73, 0x0A});
    EXPECT_EQ(m_sim.Counters().nStepsWhileMoving, 1);
    EXPECT_NE(FormatSimState(m_sim, {}).find("steps_while_moving=1\n"), std::string::npos);
}

TEST(SimElapsedTest, IgnoresClockJumps) {
    SimElapsed elapsed(1000);
    // Each reading becomes the new base, including ignored ones: after the backward 1005, the jump
    // of kSimMaxTickMs + 1 is dropped as a suspension, and the next reading, 30 ms later, counts
    // fully.
    EXPECT_DOUBLE_EQ(elapsed.Take(1010), 10);
    EXPECT_DOUBLE_EQ(elapsed.Take(1005), 0);                     // backwards
    EXPECT_DOUBLE_EQ(elapsed.Take(1005 + kSimMaxTickMs + 1), 0); // suspended
    EXPECT_DOUBLE_EQ(elapsed.Take(1005 + kSimMaxTickMs + 31), 30);
}

} // namespace
} // namespace steprig
