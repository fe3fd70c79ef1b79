// The real program under Xvfb against steprig-sim, killed with SIGKILL at
// instants across a 2000-step move: each start after it asks, offers the
// simulator's motor positions (the moving actuator's within the interval it
// names), and after Yes a GO moves on from there.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"
#include "files/DurableFiles.h"
#include "journal/PositionJournal.h"
#include "rig/PositionDoubts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace steprig::e2e {
namespace {

// 2000 steps at speed 100: twenty chunks of some 300 ms, each a 270 ms wait
// and a status poll.
constexpr int kSteps = 2000;
constexpr int kQuietTimeoutMs = 20000;
constexpr int kChunkEndMs = 1000;

struct KillCase {
    const char* name;
    int afterMs; // from the first step command on the line
};

// Waits until the simulator has taken the move's first step command: the
// instants count from there, since a loaded machine may take a while from
// the click to the line.
bool WaitFirstStep(const SimSession& sim) {
    const double end = NowMs() + kQuietTimeoutMs;
    std::string sent;
    while ((sent = sim.State()["steps_cmds"]).empty() || sent == "0") {
        if (NowMs() > end)
            return false;
        SleepMs(5);
    }
    return true;
}

void PrintTo(const KillCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramKillTest : public testing::TestWithParam<KillCase> {};

TEST_P(ProgramKillTest, RestartOffersTheMotorPositions) {
    const KillCase& c = GetParam();
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    s.AddSettings("[Device%20setup]\nspeed=100\n");
    {
        Program first(s);
        ASSERT_TRUE(first.StartConnected(error)) << error;
        ASSERT_TRUE(first.TypeInto(kMoveSteps, std::to_string(kSteps)));
        ASSERT_TRUE(first.Click(kGo));
        ASSERT_TRUE(WaitFirstStep(s.Sim())) << FoldedHex(s.Sim().Received());
        SleepMs(c.afterMs);
        first.Kill();
    }
    // The controller finishes the chunk it has received (300 ms at most); a
    // poll the kill cut short leaves no 0 to wait for.
    SleepMs(kChunkEndMs);
    const int motor = std::stoi(s.Sim().State()["pos1"]);
    ASSERT_GT(motor, 0) << "killed before the first chunk";

    // What the next start offers, read as the program reads it.
    const std::string journal =
        ReadFile(InFolder(s.StateFolder() + "/Steprig", PositionJournal::kJournalName));
    const JournalRead saved = ReadJournal(journal);
    ASSERT_EQ(saved.status, JournalStatus::Ok) << journal;
    int offered[kActuators];
    SavedPositions(saved.state, offered);
    for (int i = 1; i < kActuators; ++i)
        EXPECT_EQ(offered[i], 0);
    if (saved.state.axis < 0) {
        EXPECT_EQ(offered[0], motor);
    } else {
        EXPECT_EQ(saved.state.axis, 0);
        EXPECT_GE(motor, std::min(saved.state.from, saved.state.to));
        EXPECT_LE(motor, std::max(saved.state.from, saved.state.to));
    }

    // The restart asks; Yes; then GO to the target 0 moves back by the
    // counter, which leaves the motor at 0 exactly when the counter held it.
    Program second(s);
    ASSERT_TRUE(second.StartWithBox()) << "no question: " << second.Output();
    ASSERT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs));
    ASSERT_TRUE(second.WaitBoxes(0, kBoxTimeoutMs).empty());
    ASSERT_TRUE(second.Click(kConnect));
    ASSERT_TRUE(WaitForTail(s.Sim(), kConnectBytes, kLineTimeoutMs));
    ASSERT_TRUE(second.Click(kAbsolute));
    ASSERT_TRUE(second.TypeInto(kMoveSteps, "0"));
    ASSERT_TRUE(second.Click(kGo));
    SleepMs(1500);
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs)) << FoldedHex(s.Sim().Received());
    EXPECT_EQ(std::stoi(s.Sim().State()["pos1"]), motor - offered[0]);
    const JournalRead after = ReadJournal(
        ReadFile(InFolder(s.StateFolder() + "/Steprig", PositionJournal::kJournalName)));
    ASSERT_EQ(after.status, JournalStatus::Ok);
    EXPECT_EQ(after.state.pos[0], 0);
    EXPECT_EQ(after.state.axis, -1);
    EXPECT_TRUE(second.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";
    second.Kill();
}

// Instants in the first chunk's wait, in later waits, near the ends of
// polls, and in the last chunk.
INSTANTIATE_TEST_SUITE_P(At, ProgramKillTest,
                         testing::Values(KillCase{"FirstWait", 150}, KillCase{"SecondWait", 420},
                                         KillCase{"PollOfChunk5", 1490},
                                         KillCase{"PollOfChunk10", 2990}, KillCase{"Chunk14", 4100},
                                         KillCase{"LastChunk", 5900}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
