// Steprig.exe under wine, its calls of wine's own DLLs traced: the 1 ms
// system timer is asked for while connected and given back on every way
// out, and the system is kept awake during each move and let go after it.

#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

namespace steprig::e2e {
namespace {

// wine's relay trace: "0024:Call winmm.timeBeginPeriod(00000001) ret=...".
constexpr char kBeginPeriod[] = "Call winmm.timeBeginPeriod(00000001)";
// The begin and end lines carry the same period argument, so HeldPeriods can subtract one count
// from the other; a call with any other period matches neither string.
constexpr char kEndPeriod[] = "Call winmm.timeEndPeriod(00000001)";
// Each string starts at the dot before the function name, so it matches the trace whether kernel32
// or kernelbase shows the call; the setup traces both.
constexpr char kStayAwake[] = ".SetThreadExecutionState(80000001)";
constexpr char kMaySleep[] = ".SetThreadExecutionState(80000000)";

// Each search restarts one character past the last hit, so overlapping matches count too:
// Count("aaa", "aa") is 2.
int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// The timer periods asked for and not given back.
int HeldPeriods(const WineProgram& program) {
    // The whole output so far is read on each call, so the result is the net count over the run:
    // two begins and one end give 1.
    const std::string log = program.Output();
    return Count(log, kBeginPeriod) - Count(log, kEndPeriod);
}

// How the test ends the program after one move; GiveUp also changes how that move ends, by a
// silent simulator.
enum class WayOut { Exit, Esc, Disconnect, GiveUp };

struct WayOutCase {
    const char* name;
    WayOut way;
};

void PrintTo(const WayOutCase& c, std::ostream* out) {
    *out << c.name;
}

using WineSystemCallTest = WineParamTest<WayOutCase>;

// The program starts unconnected so the period can be seen as not held, then held once Connect has
// sent its bytes, then given back on the way out the case picks.
TEST_P(WineSystemCallTest, TimerPeriodAndAwakeStatePairOnEveryWayOut) {
    const WayOutCase& c = GetParam();
    WineSetup setup;
    // With the simulator never answering, the move ends in the give-up message instead of reaching
    // 150 steps.
    if (c.way == WayOut::GiveUp)
        setup.simOptions = {"--quiet", "--never-answer"};
    setup.tracedCalls = {"winmm.timeBeginPeriod", "winmm.timeEndPeriod",
                         "kernel32.SetThreadExecutionState", "kernelbase.SetThreadExecutionState"};
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    // Plain Start, not StartConnected, so the count can be checked while nothing is connected yet.
    ASSERT_TRUE(program.Start(error)) << error;
    EXPECT_EQ(HeldPeriods(program), 0);
    ASSERT_TRUE(program.Click(IDC_CONNECT));
    ASSERT_TRUE(WaitForLine(s.Sim(), kConnectBytes, kWineLineTimeoutMs));
    EXPECT_EQ(HeldPeriods(program), 1);

    ASSERT_TRUE(program.TypeInto(IDC_MOVE_STEPS, "150"));
    ASSERT_TRUE(program.Click(IDC_GO));
    if (c.way == WayOut::GiveUp) {
        EXPECT_EQ(
            program.BoxText(kWineBoxTimeoutMs + 10000),
            "The controller on COM1 does not answer.\nThe move was stopped; the positions shown "
            "may be off.");
        // Given back with the connection, before the message is answered.
        EXPECT_EQ(HeldPeriods(program), 0);
        // The give-up message is answered with Return, and the question that follows with "n",
        // which keeps the doubt; then no box may remain.
        ASSERT_TRUE(program.AnswerBox("Return", kWineBoxTimeoutMs));
        // Then the question about the chunk the give-up left in doubt.
        EXPECT_NE(program.BoxText(kWineBoxTimeoutMs).find(" was moving: it stands between "),
                  std::string::npos);
        ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
        ASSERT_TRUE(program.WaitBoxes(0, kWineBoxTimeoutMs).empty());
    } else {
        // A normal move is waited for until the simulator reports position 150, then until the
        // line is quiet, so the move's calls are all in the output before they are counted.
        ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "150", kWineLineTimeoutMs))
            << FoldedHex(s.Sim().Received());
        ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    }
    const std::string afterMove = program.Output();
    // Each of the four ways has made exactly one move, so one stay-awake and one may-sleep call
    // each, whether the move finished or was given up.
    EXPECT_EQ(Count(afterMove, kStayAwake), 1);
    EXPECT_EQ(Count(afterMove, kMaySleep), 1);

    switch (c.way) {
    case WayOut::Exit:
        ASSERT_TRUE(program.Click(IDC_EXIT));
        // Connected, EXIT first asks about a home return; No leaves without moves.
        EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
        ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
        break;
    case WayOut::Disconnect:
        ASSERT_TRUE(program.Click(IDC_CONNECT));
        ASSERT_TRUE(WaitForTail(s.Sim(), kDisconnectBytes, kWineLineTimeoutMs));
        EXPECT_EQ(HeldPeriods(program), 0);
        // Disconnect must give the period back by itself; Esc then leaves, as in the Esc and
        // GiveUp cases.
        [[fallthrough]];
    case WayOut::Esc:
    case WayOut::GiveUp:
        ASSERT_TRUE(program.Key("Escape"));
        break;
    }
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    // Whatever the way out, the whole run shows one begin and one end of the period, and as many
    // may-sleep calls as stay-awake ones.
    const std::string log = program.Output();
    EXPECT_EQ(Count(log, kBeginPeriod), 1) << log;
    EXPECT_EQ(Count(log, kEndPeriod), 1);
    EXPECT_EQ(Count(log, kStayAwake), Count(log, kMaySleep));
}

INSTANTIATE_TEST_SUITE_P(By, WineSystemCallTest,
                         testing::Values(WayOutCase{"Exit", WayOut::Exit},
                                         WayOutCase{"Esc", WayOut::Esc},
                                         WayOutCase{"Disconnect", WayOut::Disconnect},
                                         WayOutCase{"GiveUp", WayOut::GiveUp}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
