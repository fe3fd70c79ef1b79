// steprig-cmd.exe under wine against steprig-sim on a COM port of the
// prefix: a move and the status after it, with the port and speed the
// window stored in the registry.

#include "SimLog.h"
#include "WineTest.h"

#include <cctype>
#include <set>
#include <sstream>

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

// The exit codes of a text's "Exit codes:" list: lines "  N  what".
std::set<int> ExitCodes(const std::string& text) {
    std::set<int> codes;
    std::istringstream in(text);
    std::string line;
    bool inList = false;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find("Exit codes:") != std::string::npos) {
            inList = true;
            continue;
        }
        if (inList && line.empty())
            break;
        if (inList && line.size() > 4 && line.compare(0, 2, "  ") == 0 &&
            std::isdigit(static_cast<unsigned char>(line[2])) && line.compare(3, 2, "  ") == 0)
            codes.insert(line[2] - '0');
    }
    return codes;
}

// The zip's README tells every exit code the program's --help lists, no
// longer what stopped being true, and the commands of a first hour; the
// program's --help speaks Windows.
TEST_F(WineCmdTest, TheReadmeListsTheExitCodesHelpPrints) {
    std::string error;
    ASSERT_TRUE(s.Start(WineSetup(), error)) << error;
    const CmdRun help = RunCmd(s, {"--help"});
    ASSERT_EQ(help.status, 0) << s.Logs();
    const std::set<int> helpCodes = ExitCodes(help.out);
    ASSERT_GE(helpCodes.size(), 5u) << help.out;
    const std::string readme = ReadFile(STEPRIG_SOURCE_DIR "/scripts/package/README.txt");
    // Every code the program lists is told; the README may already tell one
    // that a newer program adds, in the order of the codes.
    const std::set<int> readmeCodes = ExitCodes(readme);
    for (int code : helpCodes)
        EXPECT_EQ(readmeCodes.count(code), 1u) << "exit code " << code << " missing";
    EXPECT_EQ(*readmeCodes.begin(), 0);
    EXPECT_EQ(*readmeCodes.rbegin(), static_cast<int>(readmeCodes.size()) - 1);
    EXPECT_EQ(readme.find("Close the window first"), std::string::npos);
    // The README tells what a first hour in cmd.exe and PowerShell needs.
    for (const char* told :
         {"--rig", "steprig-cmd serve", "start /b", "Start-Process", "steprig-cmd quit",
          "steprig-cmd home", "steprig-cmd set", "steprig-cmd rigs",
          "number, name, position in steps", "--accept-positions",
          "steprig-cmd define N VALUE [--units]", "--port N", "%STEPRIG_RIG%"})
        EXPECT_NE(readme.find(told), std::string::npos) << told;
    // The program's help speaks Windows, not the shell of Linux.
    for (const char* said : {"%STEPRIG_RIG%", "Ctrl+Break", "start /b"})
        EXPECT_NE(help.out.find(said), std::string::npos) << said << "\n" << help.out;
    for (const char* unsaid : {"$STEPRIG_RIG", "SIGTERM", "serve &"})
        EXPECT_EQ(help.out.find(unsaid), std::string::npos) << unsaid << "\n" << help.out;
}

TEST_F(WineCmdTest, ABadRigNameIsRefusedBeforeAnything) {
    std::string error;
    ASSERT_TRUE(s.Start(WineSetup(), error)) << error;
    const std::vector<std::string> names = {".hidden", "a\\b", "NUL", std::string(65, 'r')};
    for (const std::string& name : names) {
        const CmdRun run = RunCmd(s, {"--rig", name, "status"});
        EXPECT_EQ(run.status, 1) << name << "\n" << run.out;
    }
}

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
    EXPECT_NE(moved.out.find("\"result\":\"done\""), std::string::npos) << moved.out;
    EXPECT_EQ(s.Sim().State()["pos2"], "150");

    // The next call starts where the journal left the actuators.
    const CmdRun status = RunCmd(s, {"status"});
    ASSERT_EQ(status.status, 0) << s.Logs();
    EXPECT_NE(status.out.find("2\tY stage\t150\t0.15\tmm\t-25000\t25000\t0"), std::string::npos)
        << status.out;
}

} // namespace
} // namespace steprig::e2e
