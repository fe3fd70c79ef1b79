// Steprig.exe under wine serves steprig-cmd.exe over its named pipe: a
// script's move shows in the window, status is answered during a move and
// while a message box shows, and stop ends a move, the mover exiting 3.

#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

namespace steprig::e2e {
namespace {

struct Call {
    int status = -1;
    std::string out;
    std::string err;
};

// One steprig-cmd.exe beside the window.
class WineCall {
public:
    explicit WineCall(WineSession& s) : m_s(s) {}
    bool Start(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"/usr/bin/wine", STEPRIG_WIN_CMD_EXE};
        argv.insert(argv.end(), args.begin(), args.end());
        m_out = m_s.NewOutputPath();
        m_err = m_s.NewOutputPath();
        return m_p.Start(argv, m_s.Environment(), m_s.WorkFolder(), m_out, m_err);
    }
    Call Finish(int timeoutMs) {
        Call c;
        c.status = m_p.Wait(timeoutMs);
        c.out = ReadFile(m_out);
        c.err = ReadFile(m_err);
        return c;
    }

private:
    WineSession& m_s;
    ChildProcess m_p;
    std::string m_out, m_err;
};

Call RunCmd(WineSession& s, const std::vector<std::string>& args, int timeoutMs) {
    WineCall call(s);
    if (!call.Start(args))
        return {};
    return call.Finish(timeoutMs);
}

// The steps of actuator 1 in a status text.
int FirstSteps(const std::string& status) {
    const std::size_t tab = status.find('\t', status.find('\t') + 1);
    return tab == std::string::npos ? -1 : std::atoi(status.c_str() + tab + 1);
}

using WineServeTest = WineTest;

TEST_F(WineServeTest, TheWindowServesAMoveStatusAndStop) {
    WineSetup setup;
    setup.storedSpeed = 100;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;

    const Call moved = RunCmd(s, {"move", "1", "300"}, kWineExitTimeoutMs + 10000);
    ASSERT_EQ(moved.status, 0) << moved.err << s.Logs();
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "300", kWineLineTimeoutMs));
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), "300");
    const Call status = RunCmd(s, {"status"}, kWineExitTimeoutMs);
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(FirstSteps(status.out), 300) << status.out;

    // A long move, its status midway, and a stop.
    WineCall mover(s);
    ASSERT_TRUE(mover.Start({"move", "1", "5000"}));
    const double end = NowMs() + kWineLineTimeoutMs;
    while (StepsSent(s.Sim().Received()).steps[0] < 300 + 300 && NowMs() < end)
        SleepMs(50);
    const Call during = RunCmd(s, {"status"}, kWineExitTimeoutMs);
    ASSERT_EQ(during.status, 0) << during.err;
    EXPECT_GT(FirstSteps(during.out), 300) << during.out;
    EXPECT_LT(FirstSteps(during.out), 5300) << during.out;
    const Call busy = RunCmd(s, {"home"}, kWineExitTimeoutMs);
    EXPECT_EQ(busy.status, 5) << busy.err;
    const Call stop = RunCmd(s, {"stop"}, kWineExitTimeoutMs);
    EXPECT_EQ(stop.status, 0) << stop.err;
    const Call stopped = mover.Finish(kWineExitTimeoutMs + 20000);
    EXPECT_EQ(stopped.status, 3) << stopped.err;
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    const std::string pos1 = s.Sim().State()["pos1"];
    EXPECT_NE(pos1, "5300");
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), pos1);
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(program.WaitBoxes(0, kWineBoxTimeoutMs).empty()) << "a message box";

    // A message box runs the window's loop of its own: the pipe still wakes
    // the window there, which answers status and is busy for the rest.
    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
    const Call boxed = RunCmd(s, {"status"}, kWineExitTimeoutMs);
    ASSERT_EQ(boxed.status, 0) << boxed.err;
    EXPECT_EQ(std::to_string(FirstSteps(boxed.out)), pos1) << boxed.out;
    const Call boxedMove = RunCmd(s, {"move", "1", "10"}, kWineExitTimeoutMs);
    EXPECT_EQ(boxedMove.status, 5) << boxedMove.err;
    ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(s.Sim().State()["pos1"], pos1);
}

} // namespace
} // namespace steprig::e2e
