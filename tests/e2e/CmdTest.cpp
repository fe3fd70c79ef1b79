// steprig-cmd against steprig-sim: each request's bytes on the line equal the
// same request's through the window; a sequence; every exit code provoked;
// bad input refused with nothing sent.

#include "CmdSession.h"
#include "HexBytes.h"
#include "SimLog.h"
#include "WindowRig.h"
#include "fw/FileDialog.h"
#include "link/PortNames.h"
#include "link/SerialPort.h"
#include "res/Resource.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

// Backlash on two actuators, so that the overshoot and its return are
// compared too.
constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;100;0\n"
                           "3.pos:\"Z stage\";0;100;\"mm\";10000;0;-15\n"
                           "4.pos:\"Turntable\";-180;180;\"deg\";3600;0;0\n";
// The same speed goes to steprig-cmd as --speed and to the window through SetMove, so both sides
// send the same requests.
constexpr int kSpeed = 100;
constexpr int kLineTimeoutMs = 10000;

// Selects the window button that matches the request: IDC_GO, IDC_RESET or IDC_READ.
enum class Via { Go, Reset, Read };

// One request both ways: the window's fields and command, and the
// steprig-cmd arguments that ask for the same.
struct SameBytesCase {
    const char* name;
    std::vector<std::string> args;
    Via via;
    // The actuator is zero-based, while the arguments count from 1 ("move 1" pairs with actuator
    // 0). The table uses targetMode 0 for the --to cases, moveKind 0 for the --units cases, and 1
    // in both fields otherwise.
    int actuator, moveKind, targetMode, steps;
    double units;
    // When set, these contents are written as pos.txt on both sides: for the window and for
    // steprig-cmd alike.
    const char* positionFile; // for Read
};

const SameBytesCase kSameBytes[] = {
    {"StepsUpWithBacklash", {"move", "1", "250"}, Via::Go, 0, 1, 1, 250, 0, nullptr},
    {"StepsDown", {"move", "1", "-130"}, Via::Go, 0, 1, 1, -130, 0, nullptr},
    {"TargetInSteps", {"move", "--to", "2", "-40"}, Via::Go, 1, 1, 0, -40, 0, nullptr},
    {"UnitsDistance", {"move", "--units", "3", "2.55"}, Via::Go, 2, 0, 1, 0, 2.55, nullptr},
    {"UnitsTarget", {"move", "4", "-1.5", "--to", "--units"}, Via::Go, 3, 0, 0, 0, -1.5, nullptr},
    {"ClampedAtLimit", {"move", "--clamp", "4", "5000"}, Via::Go, 3, 1, 1, 5000, 0, nullptr},
    {"NothingToMove", {"move", "1", "0"}, Via::Go, 0, 1, 1, 0, 0, nullptr},
    {"Home", {"home"}, Via::Reset, 0, 1, 1, 0, 0, nullptr},
    {"SetClamped",
     {"set", "--clamp", "120", "-30", "-7", "-2500"},
     Via::Read,
     0,
     1,
     1,
     0,
     0,
     "120\r\n-30\r\n-7\r\n-2500\r\n"},
    {"ReadFile", {"read", "pos.txt"}, Via::Read, 0, 1, 1, 0, 0, "5\n-5\n77\n1800\n"},
    {"ReadShortFile", {"read", "pos.txt"}, Via::Read, 0, 1, 1, 0, 0, "60\n"},
};

// Makes gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const SameBytesCase& c, std::ostream* out) {
    *out << c.name;
}

// The window's side: connect, the command, disconnect; the bytes received.
std::string WindowBytes(const SameBytesCase& c) {
    WindowRig rig;
    // Written relative to the current folder, which the comment names as the rig's working folder.
    WriteFile("config.txt", kConfig); // the rig's working folder
    if (c.positionFile)
        WriteFile("pos.txt", c.positionFile);
    // Returning a plain-text message makes the byte comparison in the test fail and show that
    // text.
    if (!rig.Start({}))
        return "simulator did not start";
    rig.Click(IDC_CONNECT);
    rig.SetMove(c.actuator, c.steps, kSpeed);
    rig.Dlg().m_nMoveKind = c.moveKind;
    rig.Dlg().m_nTargetMode = c.targetMode;
    rig.Dlg().m_dMoveUnits = c.units;
    rig.Dlg().UpdateData(false);
    rig.m_bAnswerYes = true;
    switch (c.via) {
    case Via::Go:
        rig.Click(IDC_GO);
        break;
    case Via::Reset:
        rig.Click(IDC_RESET);
        break;
    case Via::Read: {
        std::string path = "pos.txt";
        // The hook answers the file dialog with pos.txt. It is removed right after the click, so
        // later dialogs are not answered by it.
        SetFileDialogHook([&](const FileDialogCall&) { return std::optional<std::string>(path); });
        rig.Click(IDC_READ);
        SetFileDialogHook(nullptr);
        break;
    }
    }
    // The second click disconnects, as the comment before WindowBytes describes.
    rig.Click(IDC_CONNECT);
    // A message from the window is returned as text, so the mismatch shows it instead of the
    // bytes.
    if (!rig.m_messages.empty())
        return "window said: " + rig.m_messages.front();
    WaitQuiet(rig.Sim(), kLineTimeoutMs);
    return FoldedHex(rig.Sim().Received());
}

class CmdSameBytesTest : public testing::TestWithParam<SameBytesCase> {};

TEST_P(CmdSameBytesTest, EqualsTheWindow) {
    const SameBytesCase& c = GetParam();
    // "set" has no file: the window reads the same targets from one.
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    if (c.positionFile)
        WriteFile(cmd.WorkFile("pos.txt"), c.positionFile);
    // --speed goes before the case's own arguments.
    std::vector<std::string> args = {"--speed", std::to_string(kSpeed)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const CmdResult r = cmd.Run(args);
    EXPECT_EQ(r.status, 0) << r.err;
    // A target cut to a limit is said, and nothing else is.
    std::istringstream err(r.err);
    // Every error line must be a clamp notice. A run with no error output passes this loop without
    // any check.
    for (std::string line; std::getline(err, line);)
        EXPECT_NE(line.find("; clamped to it."), std::string::npos) << line;
    WaitQuiet(cmd.Sim(), kLineTimeoutMs);
    // Status polls folded: how often the controller was asked while busy
    // depends on the machine's timing, not on the request.
    const std::string cmdBytes = FoldedHex(cmd.Sim().Received());

    // The window runs against a simulator of its own, so its bytes never mix with steprig-cmd's.
    EXPECT_EQ(cmdBytes, WindowBytes(c));
    // Waits for the same disconnect count that the interrupt test reads as the goodbye having gone
    // out.
    EXPECT_TRUE(WaitForState(cmd.Sim(), "disconnect_cmds", "2", kLineTimeoutMs));
}

// Each instance is named after its case, for example
// Requests/CmdSameBytesTest.EqualsTheWindow/Home.
INSTANTIATE_TEST_SUITE_P(Requests, CmdSameBytesTest, testing::ValuesIn(kSameBytes),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CmdRunTest, TwentyMovesOnOneConnection) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    std::string seq = "# twenty moves\n\n";
    // Y starts at 100, matching the position that the status table shows for it.
    int expected[4] = {0, 100, 0, 0};
    for (int i = 0; i < 20; ++i) {
        const int axis = i % 4;
        // Z stands at the lower end of its range: it only moves up.
        const int steps = (i % 3 == 0 && axis != 2 ? -1 : 1) * (10 + 7 * i);
        seq += "move " + std::to_string(axis + 1) + " " + std::to_string(steps) + "\n";
        expected[axis] += steps;
        // A wait line is inserted after the tenth move, so the run also goes through a pause.
        if (i == 9)
            seq += "wait 0.05\n";
    }
    WriteFile(cmd.WorkFile("seq.txt"), seq);
    const CmdResult r = cmd.Run({"--json", "run", "seq.txt"});
    ASSERT_EQ(r.status, 0) << r.err;
    // --json reports the end positions, which are the start positions plus every move.
    EXPECT_EQ(JsonSteps(r.out), std::vector<int>(expected, expected + 4)) << r.out;
    EXPECT_NE(r.out.find("\"result\":\"done\""), std::string::npos);
    EXPECT_TRUE(WaitForState(cmd.Sim(), "disconnect_cmds", "2", kLineTimeoutMs));
    EXPECT_EQ(cmd.Sim().State().at("connect_cmds"), "2");
    // Every step command the controller got is in the counters (homes 0,
    // 100, 0, 0 as the simulator's start of 0 each).
    const SentSteps sent = StepsSent(cmd.Sim().Received());
    // The simulator starts every counter at 0, so what it received is the end position minus the
    // start position. For example, Y's total is expected[1] - 100.
    const int home[4] = {0, 100, 0, 0};
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(sent.steps[k], expected[k] - home[k]) << "actuator #" << k + 1;
}

TEST(CmdRunTest, FailingLineEndsTheRunWithItsCode) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    // The second line fails, so the third move must never be sent.
    WriteFile(cmd.WorkFile("seq.txt"), "move 1 10\nread missing.txt\nmove 1 10\n");
    const CmdResult r = cmd.Run({"run", "seq.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "seq.txt:2: missing.txt: Can't open file\n");
    // Only the first 10-step move reached the controller.
    EXPECT_EQ(StepsSent(cmd.Sim().Received()).steps[0], 10);
    EXPECT_TRUE(WaitForState(cmd.Sim(), "disconnect_cmds", "2", kLineTimeoutMs));
}

// Refused before the port is opened: a message, exit 1, no byte on the line.
TEST(CmdBadInputTest, RefusedWithNothingSent) {
    struct Case {
        const char* name;
        std::vector<std::string> args;
        std::string seq; // written as seq.txt when not empty
        const char* err; // the start of the error output
    };
    // The generated bytes start with a zero byte, and the whole buffer cannot be taken as text.
    std::string binary(4096, '\0');
    for (std::size_t i = 0; i < binary.size(); ++i)
        binary[i] = static_cast<char>((i * 7919) % 256);
    const Case cases[] = {
        {"UnknownCommand", {"jump", "1"}, "", "steprig-cmd: unknown command \"jump\"\n"},
        {"NoCommand", {}, "", "steprig-cmd: no command given\n"},
        {"ActuatorOutOfRange", {"move", "5", "10"}, "", "steprig-cmd: actuator \"5\""},
        {"StepsOutOfRange", {"move", "1", "99999999999"}, "", "steprig-cmd: \"99999999999\""},
        {"SpeedOutOfRange", {"--speed", "0", "home"}, "", "steprig-cmd: --speed \"0\""},
        {"PortOutOfRange", {"--port", "17", "home"}, "", "steprig-cmd: --port \"17\""},
        {"TrailingGarbage", {"move", "1", "100abc"}, "", "steprig-cmd: \"100abc\" is not"},
        {"UnitsGarbage", {"move", "--units", "1", "1.5mm"}, "", "steprig-cmd: \"1.5mm\" is not"},
        {"SetGarbage", {"set", "1", "2", "3", "4x"}, "", "steprig-cmd: \"4x\" is not"},
        {"UnknownOption", {"--fast", "home"}, "", "steprig-cmd: unknown option \"--fast\""},
        {"MissingConfig", {"--config", "none.txt", "home"}, "", "steprig-cmd: none.txt: cannot"},
        {"MissingPositions", {"read", "none.txt"}, "", "steprig-cmd: none.txt: Can't open file"},
        {"MissingSequence", {"run", "none.txt"}, "", "none.txt: cannot be read"},
        {"LongSequenceLine",
         {"run", "seq.txt"},
         "move 1 10\nmove 1 " + std::string(10000 - 7, '5') + "\n",
         "seq.txt:2: line longer than 1000 characters\n"},
        {"BinarySequence", {"run", "seq.txt"}, binary, "seq.txt:1: not a line of text"},
        {"BadLineAfterGoodOnes",
         {"run", "seq.txt"},
         "move 1 10\nhome\n\n# fine so far\nmove 2 10 steps\n",
         "seq.txt:5: too many arguments"},
    };
    // One simulator serves all cases, so the check after the loop proves that no case sent a
    // single byte.
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // seq.txt is written only when the case has one. The cases that run seq.txt each bring
        // their own, so none reads another case's file.
        if (!c.seq.empty())
            WriteFile(cmd.WorkFile("seq.txt"), c.seq);
        const CmdResult r = cmd.Run(c.args);
        EXPECT_EQ(r.status, 1);
        // rfind with position 0 succeeds only when the error output begins with c.err.
        EXPECT_EQ(r.err.rfind(c.err, 0), 0u) << r.err;
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(Hex(cmd.Sim().Received()), "");
}

// --rig NAME, else $STEPRIG_RIG, picks the settings and [Ports] of that
// rig: only B's file names port 2 and maps COM2 to the simulator.
TEST(CmdRigTest, TheRigsOwnSettingsAndPorts) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    // Only Rig B's file stores port 1 and maps COM2 to the simulator, so the moves can reach the
    // simulator only through Rig B's settings.
    WriteFile(cmd.SettingsFile("Rig B"),
              "[Device%20setup]\nport=1\nspeed=90\n\n[Ports]\nCOM2=" + cmd.Sim().Link() + "\n");
    const CmdResult given = cmd.Run({"--rig", "Rig B", "--json", "move", "1", "10"});
    EXPECT_EQ(given.status, 0) << given.err;
    EXPECT_EQ(JsonSteps(given.out), std::vector<int>({10, 100, 0, 0})) << given.out;
    cmd.SetEnv("STEPRIG_RIG", "Rig B");
    const CmdResult env = cmd.Run({"--json", "move", "1", "10"});
    EXPECT_EQ(env.status, 0) << env.err;
    // The position carries over from the call before: 10 plus 10 gives 20.
    EXPECT_EQ(JsonSteps(env.out), std::vector<int>({20, 100, 0, 0})) << env.out;
}

// A rig with no usable port stored says which port it takes and why, and
// what picks another; a stored or given port says nothing of the kind.
TEST(CmdRigTest, WithoutAStoredPortItSaysWhichItTakes) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    const struct {
        const char* settings;
        std::vector<std::string> args;
        bool said;
    } cases[] = {
        {"", {"move", "1", "10"}, true},
        {"[Device%20setup]\nport=999\n", {"move", "1", "10"}, true},
        {"", {"--port", "1", "move", "1", "10"}, false},
        {"[Device%20setup]\nport=0\n", {"move", "1", "10"}, false},
        {"", {"status"}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.settings + std::string(" ") + c.args[0]);
        WriteFile(cmd.SettingsFile("Lathe"),
                  c.settings + std::string("\n[Ports]\nCOM1=") + cmd.Sim().Link() + "\n");
        std::vector<std::string> args = {"--rig", "Lathe"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CmdResult r = cmd.Run(args);
        EXPECT_EQ(r.status, 0) << r.err;
        const std::string said = "steprig-cmd: Steprig (rig \"Lathe\") has no port stored (the "
                                 "window stores its port when it ends with EXIT): using COM1, " +
                                 cmd.Sim().Link() + "; --port N takes COM<N>\n";
        EXPECT_EQ(r.err.find(said) != std::string::npos, c.said) << r.err;
        // Checks the shorter phrase too, so a notice with different wording cannot pass where none
        // is expected.
        EXPECT_EQ(r.err.find("no port stored") != std::string::npos, c.said) << r.err;
    }
}

TEST(CmdRigTest, ABadNameIsRefusedAndNothingIsMade) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    // Snapshot of the default rig's settings, compared at the end to show that the refusals
    // changed nothing.
    const std::string before = ReadFile(cmd.SettingsFile("Steprig"));
    for (const char* name : {"", ".x", "a/b", "../up", "NUL"}) {
        const CmdResult r = cmd.Run({"--rig", name, "move", "1", "10"});
        EXPECT_EQ(r.status, 1) << name;
        EXPECT_NE(r.err.find("rig name"), std::string::npos) << r.err;
    }
    cmd.SetEnv("STEPRIG_RIG", "bad:name");
    EXPECT_EQ(cmd.Run({"status"}).status, 1);
    EXPECT_TRUE(cmd.Sim().Received().empty());
    EXPECT_EQ(ReadFile(cmd.SettingsFile("Steprig")), before);
    // No journal folder may be created by a refused call.
    EXPECT_FALSE(std::filesystem::exists(cmd.JournalFolder()));
}

TEST(CmdExitTest, SilentControllerGivesUp) {
    CmdSession cmd(kConfig);
    // With --never-answer the simulator never replies, so the move has to give up.
    ASSERT_TRUE(cmd.Start({"--never-answer"})) << cmd.Sim().Output();
    const CmdResult r = cmd.Run({"--json", "move", "3", "250"});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err,
              "steprig-cmd: The controller on COM1 does not answer. The move was stopped; the "
              "positions shown may be off.\n");
    // The counter keeps the step commands that went out.
    EXPECT_EQ(JsonSteps(r.out)[2], StepsSent(cmd.Sim().Received()).steps[2]) << r.out;
    EXPECT_NE(r.out.find("\"result\":\"gave up\""), std::string::npos);
}

TEST(CmdExitTest, InterruptStopsAfterTheChunkInFlight) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    // SIGINT is sent once 200 steps have gone out. The following checks accept anywhere from 200
    // up to, but not including, 3000 steps sent.
    const CmdResult r = cmd.RunAndInterrupt({"--json", "move", "1", "3000"}, 200);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err, "steprig-cmd: stopped after the chunk in flight\n");
    EXPECT_NE(r.out.find("\"result\":\"stopped\""), std::string::npos);
    ASSERT_TRUE(WaitQuiet(cmd.Sim(), kLineTimeoutMs));
    const int sent = StepsSent(cmd.Sim().Received()).steps[0];
    EXPECT_GE(sent, 200);
    EXPECT_LT(sent, 3000);
    // The reported position is exactly what the controller received, and pos1 below confirms the
    // controller stands there.
    EXPECT_EQ(JsonSteps(r.out)[0], sent);
    // The goodbye went out, and the controller stands still.
    EXPECT_TRUE(WaitForState(cmd.Sim(), "disconnect_cmds", "2", kLineTimeoutMs));
    EXPECT_EQ(cmd.Sim().State().at("pos1"), std::to_string(sent));
}

TEST(CmdExitTest, InterruptDuringWaitEndsTheRun) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteFile(cmd.WorkFile("seq.txt"), "move 1 50\nwait 30\nmove 1 50\n");
    const CmdResult r = cmd.RunAndInterrupt({"run", "seq.txt"}, 50, true);
    EXPECT_EQ(r.status, 3) << r.err;
    EXPECT_EQ(r.err.rfind("seq.txt:2: stopped", 0), 0u) << r.err;
    EXPECT_EQ(StepsSent(cmd.Sim().Received()).steps[0], 50);
    // The single 50-step move went out as two commands, which the message gives as up 70 and down
    // 20.
    EXPECT_EQ(StepsSent(cmd.Sim().Received()).commands, 2) << "up 70, down 20";
    EXPECT_TRUE(WaitForState(cmd.Sim(), "disconnect_cmds", "2", kLineTimeoutMs));
}

TEST(CmdExitTest, HeldPortIsRefused) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    CSerialPort holder;
    SetPortDevice(0, cmd.Sim().Link());
    // Holding port 0 open on the simulator's link makes steprig-cmd find that port taken.
    holder.Open(0, 57600, 8);
    ASSERT_TRUE(holder.m_bOpen);
    const CmdResult r = cmd.Run({"move", "1", "100"});
    // The port is released and the mapping cleared right after the run, before any assertion can
    // end the test early.
    holder.Close();
    ClearPortDevices();
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(r.err.rfind("steprig-cmd: Can't connect to device. Check power, cable and port "
                          "selection: ",
                          0),
              0u)
        << r.err;
    EXPECT_NE(r.err.find("held by another program"), std::string::npos) << r.err;
    EXPECT_EQ(StepsSent(cmd.Sim().Received()).commands, 0);
}

TEST(CmdExitTest, PortWithoutDevice) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    // Port 9 was never mapped to a device, so the connection must fail with exit 2.
    const CmdResult r = cmd.Run({"--port", "9", "home"});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("Can't connect to device."), std::string::npos) << r.err;
}

TEST(CmdStatusTest, ShowsTheTableWithoutOpeningThePort) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    const CmdResult r = cmd.Run({"status"});
    EXPECT_EQ(r.status, 0) << r.err;
    // The limits in steps follow from kConfig's ranges and fifth field. For example, Y spans 50 mm
    // over 50000 steps, so its 100 steps show as 0.1 mm.
    EXPECT_EQ(r.out, "1\tX stage\t0\t0\tmm\t-25000\t25000\t0\n"
                     "2\tY stage\t100\t0.1\tmm\t-25000\t25000\t100\n"
                     "3\tZ stage\t0\t0\tmm\t0\t10000\t0\n"
                     "4\tTurntable\t0\t0\tdeg\t-1800\t1800\t0\n");
    EXPECT_EQ(Hex(cmd.Sim().Received()), "");
}

} // namespace
} // namespace steprig::e2e
