// The window and steprig-cmd on one journal: where a script's move leaves
// the actuators, the window's next start offers, and where the window leaves
// them, the next script goes on from.

#include "ChildProcess.h"
#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr int kCmdTimeoutMs = 30000;
constexpr int kQuietTimeoutMs = 20000;

struct CmdRun {
    int status = -1;
    std::string out, err;
};

CmdRun RunCmd(ProgramSession& s, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {STEPRIG_CMD_PATH};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = s.NewOutputPath(), err = s.NewOutputPath();
    test::ChildProcess p;
    CmdRun r;
    if (!p.Start(argv, s.Environment(), s.WorkFolder(), out, err))
        return r;
    r.status = p.Wait(kCmdTimeoutMs);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

int MotorPosition(ProgramSession& s) {
    return std::stoi(s.Sim().State()["pos1"]);
}

TEST(ProgramCmdTest, PositionsCarryBetweenScriptAndWindow) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    s.AddSettings("[Device%20setup]\nspeed=100\n");

    const CmdRun moved = RunCmd(s, {"move", "1", "700"});
    ASSERT_EQ(moved.status, 0) << moved.err;
    ASSERT_EQ(MotorPosition(s), 700);

    // The window's start offers the script's positions; with Yes, a GO to
    // the target 300 moves the motor down by 400.
    Program window(s);
    ASSERT_TRUE(window.StartWithBox()) << "no question: " << window.Output();
    ASSERT_TRUE(window.AnswerBox("Return", kBoxTimeoutMs));
    ASSERT_TRUE(window.WaitBoxes(0, kBoxTimeoutMs).empty());
    ASSERT_TRUE(window.Click(kConnect));
    ASSERT_TRUE(WaitForTail(s.Sim(), kConnectBytes, kLineTimeoutMs));
    ASSERT_TRUE(window.Click(kAbsolute));
    ASSERT_TRUE(window.TypeInto(kMoveSteps, "300"));
    ASSERT_TRUE(window.Click(kGo));
    SleepMs(1500);
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs)) << FoldedHex(s.Sim().Received());
    EXPECT_EQ(MotorPosition(s), 300);
    // Esc leaves without the home return: the journal keeps 300.
    ASSERT_TRUE(s.Desktop().Key(window.MainWindow(), "Escape"));
    ASSERT_EQ(window.Wait(kCmdTimeoutMs), 0);

    const CmdRun status = RunCmd(s, {"--json", "status"});
    ASSERT_EQ(status.status, 0) << status.err;
    EXPECT_NE(status.out.find("{\"actuator\":1,\"name\":"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"steps\":300,"), std::string::npos) << status.out;
    EXPECT_NE(status.out.find("\"certain\":true"), std::string::npos) << status.out;
    const CmdRun home = RunCmd(s, {"home"});
    ASSERT_EQ(home.status, 0) << home.err;
    EXPECT_EQ(MotorPosition(s), 0);
}

} // namespace
} // namespace steprig::e2e
