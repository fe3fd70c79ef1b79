// The real window under Xvfb serves steprig-cmd against steprig-sim: the
// script's moves show in the window, status and stop are answered during a
// move, everything else is busy while the window moves or asks, and no
// stranger (another user, a silent or broken client) gets anything done or
// holds the window up.

#include "ChildProcess.h"
#include "Crowd.h"
#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"
#include "StatusCalls.h"
#include "control/ControlClient.h"

#include <gtest/gtest.h>

#include <csignal>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr int kCallTimeoutMs = 60000;
constexpr int kQuietTimeoutMs = 30000;
constexpr int kMoveStartTimeoutMs = 20000;
constexpr int kNobody = 65534;

struct Call {
    int status = -1;
    std::string out;
    std::string err;
};

// One steprig-cmd started beside the window, in its working folder and with
// its settings and endpoint folder.
class CmdCall {
public:
    explicit CmdCall(ProgramSession& s) : m_s(s) {}

    bool Start(const std::vector<std::string>& args, const std::vector<std::string>& prefix = {},
               const std::string& folder = {}) {
        m_out = m_s.NewOutputPath();
        m_err = m_s.NewOutputPath();
        std::vector<std::string> argv = prefix;
        argv.push_back(STEPRIG_CMD_PATH);
        argv.insert(argv.end(), args.begin(), args.end());
        return m_process.Start(argv, m_s.Environment(), folder.empty() ? m_s.WorkFolder() : folder,
                               m_out, m_err);
    }
    Call Finish(int timeoutMs = kCallTimeoutMs) {
        Call c;
        c.status = m_process.Wait(timeoutMs);
        c.out = ReadFile(m_out);
        c.err = ReadFile(m_err);
        return c;
    }
    void Kill() { m_process.Stop(SIGKILL, kExitTimeoutMs); }
    void Interrupt() { kill(m_process.Pid(), SIGINT); }

private:
    ProgramSession& m_s;
    test::ChildProcess m_process;
    std::string m_out, m_err;
};

Call Cmd(ProgramSession& s, const std::vector<std::string>& args) {
    CmdCall call(s);
    if (!call.Start(args))
        return {};
    return call.Finish();
}

// The step counts of a status text; empty when it is not four lines.
std::vector<int> Positions(const std::string& status) {
    std::vector<int> steps;
    std::istringstream in(status);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string number, name, count;
        std::getline(fields, number, '\t');
        std::getline(fields, name, '\t');
        std::getline(fields, count, '\t');
        steps.push_back(std::stoi(count));
    }
    return steps.size() == 4 ? steps : std::vector<int>{};
}

std::vector<int> Status(ProgramSession& s) {
    const Call c = Cmd(s, {"status"});
    EXPECT_EQ(c.status, 0) << c.err;
    return Positions(c.out);
}

// The steps sent so far, all actuators together, in the direction of each
// one's sum: enough to tell that a move from the homes has got under way.
int StepsOut(const SimSession& sim) {
    int total = 0;
    for (const int n : StepsSent(sim.Received()).steps)
        total += n < 0 ? -n : n;
    return total;
}

bool WaitSteps(const SimSession& sim, int steps) {
    const double end = NowMs() + kMoveStartTimeoutMs;
    while (StepsOut(sim) < steps) {
        if (NowMs() > end)
            return false;
        SleepMs(20);
    }
    return true;
}

std::string SocketPath(ProgramSession& s) {
    return s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig/control";
}

// A raw connection to the window's endpoint.
int Connect(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// The window serves from its first turn of the event loop after it has
// shown; a script before that runs alone.
bool WaitServing(ProgramSession& s) {
    const double end = NowMs() + kBoxTimeoutMs;
    for (;;) {
        const int fd = Connect(SocketPath(s));
        if (fd >= 0) {
            close(fd);
            return true;
        }
        if (NowMs() > end)
            return false;
        SleepMs(20);
    }
}

// Everything the server sends until it closes, bounded.
std::string ReadAll(int fd, int timeoutMs) {
    std::string in;
    const double end = NowMs() + timeoutMs;
    char buffer[512];
    while (NowMs() < end) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 100) <= 0)
            continue;
        const ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        in.append(buffer, static_cast<std::size_t>(n));
    }
    return in;
}

// Sends a whole request to the endpoint as another user, from a child
// process, and returns what came back.
std::string CallAsUser(uid_t uid, const std::string& path, const std::string& request) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        if (setgid(uid) != 0 || setuid(uid) != 0)
            _exit(2);
        const int fd = Connect(path);
        if (fd < 0) {
            (void)!write(pipeFds[1], "no connection", 13);
            _exit(1);
        }
        // The refusal may come, and the server close, before the request
        // is written: a send that finds no peer must not kill the child
        // before it reads the refusal waiting for it.
        (void)!send(fd, request.data(), request.size(), MSG_NOSIGNAL);
        const std::string answer = ReadAll(fd, 10000);
        (void)!write(pipeFds[1], answer.data(), answer.size());
        _exit(0);
    }
    close(pipeFds[1]);
    const std::string answer = ReadAll(pipeFds[0], 15000);
    close(pipeFds[0]);
    waitpid(pid, nullptr, 0);
    return answer;
}

class ServeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
        s.AddSettings("[Device%20setup]\nspeed=100\n");
    }
    void StartConnected() {
        std::string error;
        ASSERT_TRUE(program.StartConnected(error)) << error;
    }
    // The window's four position fields in steps.
    std::vector<int> Fields() {
        std::vector<int> shown;
        for (const int id : IDC_POS_STEPS) {
            const std::string text = program.FieldText(id);
            shown.push_back(text.empty() ? -999999 : std::stoi(text));
        }
        return shown;
    }

    ProgramSession s;
    Program program{s};
};

TEST_F(ServeTest, ScriptMovesShowInTheWindowAndTheWindowGoesOnFromThere) {
    StartConnected();
    struct Step {
        std::vector<std::string> args;
        std::vector<int> after;
    };
    const Step steps[] = {
        {{"move", "1", "300"}, {300, 0, 0, 0}},
        {{"move", "--to", "3", "500"}, {300, 0, 500, 0}},
        {{"move", "--units", "2", "-0.2"}, {300, -200, 500, 0}},
        {{"set", "300", "-200", "500", "100"}, {300, -200, 500, 100}},
    };
    for (const Step& step : steps) {
        const Call c = Cmd(s, step.args);
        ASSERT_EQ(c.status, 0) << step.args[0] << ": " << c.err;
        EXPECT_EQ(c.err, "");
        const std::vector<int> status = Status(s);
        EXPECT_EQ(status, step.after) << step.args[0];
        EXPECT_EQ(Fields(), status) << step.args[0];
    }
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    auto state = s.Sim().State();
    EXPECT_EQ(state["pos1"], "300");
    EXPECT_EQ(state["pos2"], "-200");

    // The window's own GO to the target 0 starts from where the script
    // left: the motor comes back to 0 exactly.
    ASSERT_TRUE(program.Click(kAbsolute));
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "0"));
    ASSERT_TRUE(program.Click(kGo));
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "0", kQuietTimeoutMs));
    // The counter follows once the last chunk's poll has answered 0.
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    EXPECT_EQ(Status(s), (std::vector<int>{0, -200, 500, 100}));
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";
}

struct StopCase {
    const char* name;
    enum class By { kCall, kWindow, kInterrupt } by; // steprig-cmd stop, Stop, Ctrl+C
};

class ServeStopTest : public ServeTest, public testing::WithParamInterface<StopCase> {};

TEST_P(ServeStopTest, StatusAndStopAreServedDuringAScriptMoveTheRestIsBusy) {
    StartConnected();
    CmdCall mover(s);
    ASSERT_TRUE(mover.Start({"move", "1", "5000"}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 300));
    // However many calls come first, the stop still gets through.
    EXPECT_EQ(StatusCalls(s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig", 1000), 1000);

    // Status shows the position reached, not the move's end.
    const std::vector<int> during = Status(s);
    ASSERT_EQ(during.size(), 4u);
    EXPECT_GT(during[0], 0);
    EXPECT_LT(during[0], 5000);
    EXPECT_EQ(during[0] % 100, 0);
    // Between two chunks too, the move shows in the object.
    const Call json = Cmd(s, {"--json", "status"});
    EXPECT_NE(json.out.find("\"moving\":{\"actuator\":1,"), std::string::npos) << json.out;
    for (const std::vector<std::string>& busy : std::vector<std::vector<std::string>>{
             {"move", "2", "100"}, {"home"}, {"save", "p.txt"}, {"quit"}}) {
        const Call c = Cmd(s, busy);
        EXPECT_EQ(c.status, 5) << busy[0];
        EXPECT_EQ(c.err, "steprig-cmd: Steprig is busy.\n") << busy[0];
    }

    switch (GetParam().by) {
    case StopCase::By::kWindow:
        ASSERT_TRUE(program.Click(kGo));
        break;
    case StopCase::By::kInterrupt:
        mover.Interrupt();
        break;
    case StopCase::By::kCall: {
        const Call stop = Cmd(s, {"stop"});
        EXPECT_EQ(stop.status, 0) << stop.err;
        break;
    }
    }
    const Call moved = mover.Finish();
    EXPECT_EQ(moved.status, 3) << moved.err;
    EXPECT_EQ(moved.err, "steprig-cmd: stopped after the chunk in flight\n");
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    const std::vector<int> after = Status(s);
    ASSERT_EQ(after.size(), 4u);
    EXPECT_EQ(std::to_string(after[0]), s.Sim().State()["pos1"]);
    EXPECT_LT(after[0], 5000);
    EXPECT_EQ(Fields(), after);

    const Call nothing = Cmd(s, {"stop"});
    EXPECT_EQ(nothing.status, 0);
    EXPECT_EQ(nothing.err, "steprig-cmd: nothing moves\n");
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";
}

INSTANTIATE_TEST_SUITE_P(By, ServeStopTest,
                         testing::Values(StopCase{"StopCall", StopCase::By::kCall},
                                         StopCase{"WindowStop", StopCase::By::kWindow},
                                         StopCase{"Interrupt", StopCase::By::kInterrupt}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CrowdedCase {
    const char* name;
    int loops;     // clients connecting and hanging up in a loop
    int pipelines; // connections pipelining status requests, never reading
    bool byInterrupt;
};

class ServeCrowdedTest : public ServeTest, public testing::WithParamInterface<CrowdedCase> {};

// Whatever the other clients of this user do meanwhile, the window takes
// the stop during a script's move.
TEST_P(ServeCrowdedTest, TheStopReachesTheMove) {
    const CrowdedCase& c = GetParam();
    StartConnected();
    CmdCall mover(s);
    ASSERT_TRUE(mover.Start({"--speed", "10", "move", "1", "3000"}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 200));
    {
        Crowd crowd(s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig", c.loops, c.pipelines, 2000);
        SleepMs(500);
        if (c.byInterrupt) {
            mover.Interrupt();
        } else {
            const Call stop = Cmd(s, {"stop"});
            EXPECT_EQ(stop.status, 0) << stop.err;
            EXPECT_EQ(stop.err, "");
        }
        const Call moved = mover.Finish();
        EXPECT_EQ(moved.status, 3) << moved.err;
        EXPECT_EQ(moved.err, "steprig-cmd: stopped after the chunk in flight\n");
    }
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    EXPECT_LT(Status(s).at(0), 3000);
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";
}

INSTANTIATE_TEST_SUITE_P(By, ServeCrowdedTest,
                         testing::Values(CrowdedCase{"FourLoopsAndStop", 4, 0, false},
                                         CrowdedCase{"PipelinesAndCtrlC", 0, 62, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ServeTest, BusyWhileTheWindowMovesOrAsks) {
    StartConnected();
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "3000"));
    ASSERT_TRUE(program.Click(kGo));
    ASSERT_TRUE(WaitSteps(s.Sim(), 200));
    EXPECT_EQ(Cmd(s, {"move", "2", "100"}).status, 5);
    EXPECT_EQ(Status(s).size(), 4u);
    // The window's own move shows in a script's status as a served one does.
    const Call json = Cmd(s, {"--json", "status"});
    EXPECT_NE(json.out.find("\"moving\":{\"actuator\":1,"), std::string::npos) << json.out;
    // A stop from a script ends the window's own move as its Stop would.
    EXPECT_EQ(Cmd(s, {"stop"}).status, 0);
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    const int stoppedAt = StepsOut(s.Sim());
    EXPECT_LT(stoppedAt, 3000);

    // Reset's question is open: only status is served.
    ASSERT_TRUE(program.Click(kReset));
    ASSERT_EQ(program.WaitBoxes(1, kBoxTimeoutMs).size(), 1u);
    const Call busy = Cmd(s, {"move", "2", "100"});
    EXPECT_EQ(busy.status, 5);
    EXPECT_EQ(busy.err, "steprig-cmd: Steprig is busy.\n");
    EXPECT_EQ(Status(s), (std::vector<int>{stoppedAt, 0, 0, 0}));
    ASSERT_TRUE(program.AnswerBox("Escape", kBoxTimeoutMs));
    ASSERT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty());
    const Call moved = Cmd(s, {"move", "2", "100"});
    EXPECT_EQ(moved.status, 0) << moved.err;
    EXPECT_EQ(Status(s), (std::vector<int>{stoppedAt, 100, 0, 0}));
}

TEST_F(ServeTest, NotConnectedMovesAreRefusedAndQuitLeavesTheWindowOpen) {
    ASSERT_TRUE(program.Start());
    ASSERT_TRUE(WaitServing(s));
    const Call move = Cmd(s, {"move", "1", "100"});
    EXPECT_EQ(move.status, 2);
    EXPECT_EQ(move.err, "steprig-cmd: Steprig is not connected to the controller.\n");
    EXPECT_EQ(Status(s), (std::vector<int>{0, 0, 0, 0}));
    const Call quit = Cmd(s, {"quit"});
    EXPECT_EQ(quit.status, 1);
    EXPECT_NE(quit.err.find("EXIT"), std::string::npos) << quit.err;
    // A position file is written relative to the script's folder.
    const Call save = Cmd(s, {"save", "here.txt"});
    EXPECT_EQ(save.status, 0) << save.err;
    EXPECT_NE(ReadFile(s.WorkFolder() + "/here.txt"), "");
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(FoldedHex(s.Sim().Received()), "");
}

// A second window finds the first serving: it runs without serving and
// says so once; the first goes on serving.
TEST_F(ServeTest, OneWindowServesPerUser) {
    StartConnected();
    ASSERT_EQ(Cmd(s, {"move", "1", "100"}).status, 0);
    // First the notice of the journal the first one holds, then this.
    Program second(s);
    ASSERT_TRUE(second.StartWithBox());
    ASSERT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs));
    ASSERT_EQ(second.WaitBoxes(1, kBoxTimeoutMs).size(), 1u);
    ASSERT_TRUE(second.AnswerBox("Return", kBoxTimeoutMs));
    EXPECT_TRUE(second.WaitBoxes(0, kBoxTimeoutMs).empty());
    EXPECT_EQ(Status(s), (std::vector<int>{100, 0, 0, 0}));
    ASSERT_TRUE(s.Desktop().Key(second.MainWindow(), "Escape"));
    EXPECT_EQ(second.Wait(kExitTimeoutMs), 0);
    EXPECT_EQ(Status(s), (std::vector<int>{100, 0, 0, 0}));
    EXPECT_TRUE(program.WaitBoxes(0, kBoxTimeoutMs).empty()) << "a message box";
}

TEST_F(ServeTest, AnotherUserIsRefusedWhateverTheModes) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to act as another user";
    StartConnected();
    // Open the folder and the socket to everyone: only the peer check is left.
    const std::string folder = s.Environment().at("XDG_RUNTIME_DIR");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    ASSERT_EQ(chmod((folder + "/Steprig").c_str(), 0755), 0);
    ASSERT_EQ(chmod(SocketPath(s).c_str(), 0777), 0);

    const std::string request =
        "steprig-control 2.0\nfolder /\ncommand move\narg 1\narg 100\nend\n";
    const std::string answer = CallAsUser(kNobody, SocketPath(s), request);
    EXPECT_NE(answer.find("exit 2"), std::string::npos) << answer;
    EXPECT_NE(answer.find("only its own user"), std::string::npos) << answer;

    CmdCall stranger(s);
    ASSERT_TRUE(stranger.Start(
        {"move", "1", "100"},
        {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups", "--"}, "/"));
    const Call c = stranger.Finish();
    // The stranger cannot even read this user's journal: to it the
    // positions are unknown, and it refuses before it opens the port.
    EXPECT_EQ(c.status, 4) << c.err;
    EXPECT_NE(c.err.find("Permission denied"), std::string::npos) << c.err;

    SleepMs(500);
    EXPECT_EQ(FoldedHex(s.Sim().Received()), kConnectBytes);
    // The owner's client itself uses the endpoint only in a private folder.
    EXPECT_EQ(Cmd(s, {"status"}).status, 2);
    ASSERT_EQ(chmod(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod((folder + "/Steprig").c_str(), 0700), 0);
    EXPECT_EQ(Status(s), (std::vector<int>{0, 0, 0, 0}));
}

TEST_F(ServeTest, SilentHalfAndVanishedClientsCostTheWindowNothing) {
    StartConnected();
    const int silent = Connect(SocketPath(s));
    ASSERT_GE(silent, 0);
    const int half = Connect(SocketPath(s));
    ASSERT_GE(half, 0);
    const std::string start = "steprig-control 2.0\nfolder /tmp\ncommand mo";
    ASSERT_EQ(write(half, start.data(), start.size()), static_cast<ssize_t>(start.size()));

    // The mover goes away mid-move; the move goes on to its end.
    CmdCall mover(s);
    ASSERT_TRUE(mover.Start({"move", "1", "2000"}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 300));
    mover.Kill();
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "2000", kQuietTimeoutMs));
    // The counter follows once the last chunk's poll has answered 0.
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    EXPECT_EQ(Status(s), (std::vector<int>{2000, 0, 0, 0}));

    // Meanwhile the window takes its own input and further scripts.
    const Call back = Cmd(s, {"move", "1", "-2000"});
    EXPECT_EQ(back.status, 0) << back.err;
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "100"));
    ASSERT_TRUE(program.Click(kGo));
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "100", kQuietTimeoutMs));
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    EXPECT_EQ(Status(s), (std::vector<int>{100, 0, 0, 0}));
    close(silent);
    close(half);
    EXPECT_TRUE(program.Running());
}

} // namespace
} // namespace steprig::e2e
