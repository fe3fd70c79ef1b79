// steprig-cmd.exe under wine against steprig-sim on a COM port of the
// prefix: a move and the status after it, with the port and speed the
// window stored in the registry.

#include "SimLog.h"
#include "WineTest.h"

namespace steprig::e2e {
namespace {

struct CmdRun {
    int status = -1;
    std::string out;
};

CmdRun RunCmd(WineSession& s, const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"/usr/bin/wine", STEPRIG_WIN_CMD_EXE};
    argv.insert(argv.end(), args.begin(), args.end());
    const std::string out = s.NewOutputPath();
    ChildProcess p;
    CmdRun r;
    if (!p.Start(argv, s.Environment(), s.WorkFolder(), out, s.NewOutputPath()))
        return r;
    r.status = p.Wait(kWineExitTimeoutMs);
    r.out = ReadFile(out);
    return r;
}

using WineCmdTest = WineTest;

TEST_F(WineCmdTest, MovesWithTheStoredPortAndShowsTheStatus) {
    std::string error;
    WineSetup setup;
    setup.comNumber = 3;
    setup.storedPort = 2; // COM3
    setup.storedSpeed = 50;
    ASSERT_TRUE(s.Start(setup, error)) << error;

    const CmdRun moved = RunCmd(s, {"--json", "move", "2", "150"});
    ASSERT_EQ(moved.status, 0) << s.Logs();
    // Actuator #2 at speed 50 with a backlash of 20: up 170, down 20, then
    // the goodbye.
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    EXPECT_EQ(FoldedHex(s.Sim().Received()),
              std::string(kConnectBytes) +
                  " 40 4D 40 44 40 56 04 40 73 64 A? 40 73 46 A? 40 4D 40 64 40 56 04 40 73 14 "
                  "A? " +
                  kDisconnectBytes);
    EXPECT_NE(moved.out.find("{\"actuator\":2,\"name\":\"Y stage\",\"steps\":150,"),
              std::string::npos)
        << moved.out;
    EXPECT_NE(moved.out.find("\"result\":\"done\"}"), std::string::npos) << moved.out;
    EXPECT_EQ(s.Sim().State()["pos2"], "150");

    // The next call starts where the journal left the actuators.
    const CmdRun status = RunCmd(s, {"status"});
    ASSERT_EQ(status.status, 0) << s.Logs();
    EXPECT_NE(status.out.find("2\tY stage\t150\t0.15\tmm\t-25000\t25000\t0"), std::string::npos)
        << status.out;
}

} // namespace
} // namespace steprig::e2e
