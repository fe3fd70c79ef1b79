// The real program under Xvfb when the line fails: a controller that hangs up
// in the middle of a move, and a port that another program holds.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

namespace steprig::e2e {
namespace {

constexpr int kToolTimeoutMs = 10000;
// A hang-up ends the move at the first status query, after the chunk's wait
// of 360 ms; the rest is the message box coming up.
constexpr double kHangUpBoundMs = 4000;

// Actuator #1 at speed 50: select, direction, speed, the first full chunk.
constexpr char kFirstChunk[] = "40 6D 40 44 40 56 04 40 73 64";

int OpenPortElsewhere(ProgramSession& s) {
    return RunTool({E2E_OPEN_PORT_PATH, s.Sim().Link()}, s.Environment(), kToolTimeoutMs).status;
}

TEST(ProgramFaultTest, HangUpMidMoveShowsMessageAndExitStillWorks) {
    ProgramSession s;
    std::string error;
    // Connect (4 bytes) and the move up to its first step command (10).
    ASSERT_TRUE(s.Start({"--quiet", "--hangup-after", "14"}, error)) << error;
    Program program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "250"));

    const double start = NowMs();
    ASSERT_TRUE(program.Click(kGo));
    EXPECT_EQ(program.WaitBoxes(1, kBoxTimeoutMs).size(), 1u) << "no message";
    EXPECT_LT(NowMs() - start, kHangUpBoundMs);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(s.Sim().State()["hung_up"], "1");
    ASSERT_TRUE(program.AnswerBox("Return", kBoxTimeoutMs));
    // Then the question about the chunk the give-up left in doubt.
    EXPECT_EQ(program.WaitBoxes(1, kBoxTimeoutMs).size(), 1u) << "no question";
    ASSERT_TRUE(program.AnswerBox("Return", kBoxTimeoutMs));
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty());

    // Not connected any more: EXIT asks nothing and ends the program.
    ASSERT_TRUE(program.Click(kExit));
    EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();
    EXPECT_EQ(Hex(s.Sim().Received()), std::string(kConnectBytes) + " " + kFirstChunk);
    EXPECT_EQ(IniValue(s.SettingsText(), "Device%20setup", "speed"), "50") << s.SettingsText();
}

TEST(ProgramFaultTest, HeldPortIsRefusedToOthers) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    Program holder(s);
    ASSERT_TRUE(holder.StartConnected(error)) << error;

    EXPECT_EQ(OpenPortElsewhere(s), 1);

    // The second one also finds the position journal held: it says so as it
    // starts and leaves the holder's journal as it is; then it says that the
    // holder serves the scripts.
    const std::string journal = s.StateFolder() + "/Steprig/positions.journal";
    const std::string before = ReadFile(journal);
    Program second(s);
    ASSERT_TRUE(second.StartWithBox()) << "no journal notice: " << second.Output();
    ASSERT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs));
    ASSERT_EQ(second.WaitBoxes(1, kBoxTimeoutMs).size(), 1u) << "no word that it does not serve";
    ASSERT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs));
    ASSERT_TRUE(second.WaitBoxes(0, kBoxTimeoutMs).empty());
    ASSERT_TRUE(second.Click(kConnect));
    EXPECT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs)) << "no message from the second one";
    ASSERT_TRUE(second.Click(kExit));
    EXPECT_EQ(second.Wait(kExitTimeoutMs), 0) << second.Output();
    EXPECT_EQ(ReadFile(journal), before);

    // The holder's line is undisturbed.
    ASSERT_TRUE(holder.Click(kGo));
    const std::string moved = std::string(kConnectBytes) + " " + kFirstChunk + " A?";
    EXPECT_TRUE(WaitForLine(s.Sim(), moved, kLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    ASSERT_TRUE(holder.Click(kExit));
    ASSERT_TRUE(holder.AnswerBox("Escape", kBoxTimeoutMs)) << "no reset question";
    EXPECT_EQ(holder.Wait(kExitTimeoutMs), 0) << holder.Output();
    EXPECT_EQ(FoldedHex(s.Sim().Received()), moved + " " + kDisconnectBytes);

    // Given back at the end.
    EXPECT_EQ(OpenPortElsewhere(s), 0);
}

} // namespace
} // namespace steprig::e2e
