// "steprig-cmd serve" against steprig-sim: it connects once, carries out a
// sequence of calls on that one connection, stops a client's move on the
// client's Ctrl+C, and disconnects on quit or SIGTERM.

#include "ChildProcess.h"
#include "CmdSession.h"
#include "Crowd.h"
#include "SimLog.h"
#include "StatusCalls.h"

#include <gtest/gtest.h>

#include "control/ControlClient.h"
#include "control/ControlServer.h"

#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;0\n";
constexpr char kConnect[] = "40 52 C0 D2";
constexpr char kDisconnect[] = "40 72 C0 F2";
constexpr int kServeTimeoutMs = 15000;

class Server {
public:
    explicit Server(CmdSession& s) : m_s(s) {}
    // Starts the server and waits for its socket.
    bool Start() {
        if (!m_p.Start({STEPRIG_CMD_PATH, "serve"}, m_s.Environment(), m_s.WorkFile(""),
                       m_s.WorkFile("serve.out")))
            return false;
        const std::string socket = m_s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig/control";
        const double end = NowMs() + kServeTimeoutMs;
        struct stat st {};
        while (stat(socket.c_str(), &st) != 0 || FoldedHex(m_s.Sim().Received()) != kConnect) {
            if (NowMs() > end || !m_p.Running())
                return false;
            SleepMs(20);
        }
        return true;
    }
    test::ChildProcess& Process() { return m_p; }
    std::string Output() const { return ReadFile(m_s.WorkFile("serve.out")); }

private:
    CmdSession& m_s;
    test::ChildProcess m_p;
};

struct EndCase {
    const char* name;
    bool byQuit; // else SIGTERM
};

class CmdServeTest : public testing::TestWithParam<EndCase> {};

TEST_P(CmdServeTest, CallsRunOnOneConnectionUntilTheServerEnds) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();

    const CmdResult move = s.Run({"move", "1", "300"});
    EXPECT_EQ(move.status, 0) << move.err;
    WriteFile(s.WorkFile("seq.txt"), "move 1 100\nwait 0.1\nmove --to 1 -200\nsave pos.txt\n");
    const CmdResult run = s.Run({"run", "seq.txt"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(ReadFile(s.WorkFile("pos.txt")), "");
    const CmdResult bad = s.Run({"move", "7", "1"});
    EXPECT_EQ(bad.status, 1);
    EXPECT_NE(bad.err.find("actuator \"7\""), std::string::npos) << bad.err;

    // Ctrl+C in the client stops the server's move: the client exits 3, the
    // server goes on serving.
    const CmdResult interrupted = s.RunAndInterrupt({"move", "1", "3000"}, 300 + 100 + 600 + 300);
    EXPECT_EQ(interrupted.status, 3) << interrupted.err;
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    const CmdResult status = s.Run({"--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    const std::string pos1 = s.Sim().State()["pos1"];
    EXPECT_NE(status.out.find("\"steps\":" + pos1 + ","), std::string::npos)
        << status.out << " sim " << pos1;
    EXPECT_NE(pos1, "2800");

    if (GetParam().byQuit) {
        const CmdResult quit = s.Run({"quit"});
        EXPECT_EQ(quit.status, 0) << quit.err;
    } else {
        kill(server.Process().Pid(), SIGTERM);
    }
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
    // The simulator may log the last bytes a moment after the server ended.
    (void)WaitForTail(s.Sim(), kDisconnect, kServeTimeoutMs);
    const std::string bytes = FoldedHex(s.Sim().Received());
    // One connection: connected once at the start, disconnected at the end.
    EXPECT_EQ(bytes.find(kConnect), 0u) << bytes;
    EXPECT_EQ(bytes.find(kConnect, 1), std::string::npos) << bytes;
    EXPECT_EQ(bytes.rfind(kDisconnect), bytes.size() - std::string(kDisconnect).size()) << bytes;

    // Nothing serves now: the command runs on its own again.
    const CmdResult alone = s.Run({"status"});
    EXPECT_EQ(alone.status, 0) << alone.err;
    EXPECT_EQ(s.Run({"quit"}).status, 1);
}

INSTANTIATE_TEST_SUITE_P(EndedBy, CmdServeTest,
                         testing::Values(EndCase{"Quit", true}, EndCase{"Term", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// A served request carries --port and --config; naming another port or
// table than the server's is refused, naming both, and nothing is sent.
TEST(CmdServeRig, AnotherPortOrTableIsRefusedNamingBoth) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    WriteFile(s.WorkFile("other.txt"), kConfig);
    struct Case {
        std::vector<std::string> args;
        std::vector<std::string> named;
    };
    const Case cases[] = {
        {{"--port", "9", "move", "1", "100"}, {"--port 9 names COM9", "this Steprig holds COM"}},
        {{"--config", "other.txt", "status"}, {"other.txt is not the table", "config.txt"}},
    };
    for (const Case& c : cases) {
        const CmdResult r = s.Run(c.args);
        EXPECT_EQ(r.status, 1) << r.err;
        for (const std::string& named : c.named)
            EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    }
    const CmdResult own = s.Run({"--config", s.WorkFile("config.txt"), "status"});
    EXPECT_EQ(own.status, 0) << own.err;
    EXPECT_EQ(FoldedHex(s.Sim().Received()), kConnect);
}

// Runs a shell line (for redirections and process substitution) in the
// session's working folder, with its environment and steprig-cmd as $CMD.
CmdResult Shell(CmdSession& s, const std::string& line, int timeoutMs = 60000) {
    test::ChildProcess p;
    EnvChanges env = s.Environment();
    env["CMD"] = STEPRIG_CMD_PATH;
    static int calls = 0;
    const std::string n = std::to_string(++calls);
    const std::string out = s.WorkFile("shell" + n + ".out"),
                      err = s.WorkFile("shell" + n + ".err");
    CmdResult r;
    if (!p.Start({"/bin/bash", "-c", line}, env, s.WorkFile(""), out, err))
        return r;
    r.status = p.Wait(timeoutMs);
    r.out = ReadFile(out);
    r.err = ReadFile(err);
    return r;
}

std::string EndpointFolder(CmdSession& s) {
    return s.Environment().at("XDG_RUNTIME_DIR") + "/Steprig";
}

struct CrowdCase {
    const char* name;
    bool byInterrupt; // Ctrl+C in the mover, else steprig-cmd stop
};

class CmdServeCrowdTest : public testing::TestWithParam<CrowdCase> {};

// However many calls came before, the stop gets through: the mover ends
// after the chunk in flight with exit 3.
TEST_P(CmdServeCrowdTest, AThousandStatusCallsDuringAMoveThenTheStopGetsThrough) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    test::ChildProcess mover;
    const std::string out = s.WorkFile("mover.out"), err = s.WorkFile("mover.err");
    ASSERT_TRUE(mover.Start({STEPRIG_CMD_PATH, "--speed", "20", "move", "1", "3000"},
                            s.Environment(), s.WorkFile(""), out, err));
    const double end = NowMs() + 20000;
    while (StepsSent(s.Sim().Received()).steps[0] < 200 && NowMs() < end)
        SleepMs(20);
    EXPECT_EQ(StatusCalls(EndpointFolder(s), 1000), 1000);
    ASSERT_TRUE(mover.Running());
    if (GetParam().byInterrupt) {
        kill(mover.Pid(), SIGINT);
    } else {
        const CmdResult stop = s.Run({"stop"});
        EXPECT_EQ(stop.status, 0) << stop.err;
    }
    EXPECT_EQ(mover.Wait(10000), 3) << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "steprig-cmd: stopped after the chunk in flight\n");
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_LT(std::stoi(s.Sim().State()["pos1"]), 3000);
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(By, CmdServeCrowdTest,
                         testing::Values(CrowdCase{"Stop", false}, CrowdCase{"Interrupt", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct CrowdedCase {
    const char* name;
    int loops;     // clients connecting and hanging up in a loop
    int pipelines; // connections pipelining status requests, never reading
    bool byInterrupt;
};

class CmdServeCrowdedTest : public testing::TestWithParam<CrowdedCase> {};

// Whatever the other clients of this user do meanwhile, the stop reaches
// the move: a stop call is taken (exit 0, and again each time after), or
// Ctrl+C of the mover ends it with exit 3 as the server confirms it.
TEST_P(CmdServeCrowdedTest, TheStopReachesTheMove) {
    const CrowdedCase& c = GetParam();
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    test::ChildProcess mover;
    const std::string out = s.WorkFile("mover.out"), err = s.WorkFile("mover.err");
    ASSERT_TRUE(mover.Start({STEPRIG_CMD_PATH, "--speed", "10", "move", "1", "3000"},
                            s.Environment(), s.WorkFile(""), out, err));
    const double end = NowMs() + 20000;
    while (StepsSent(s.Sim().Received()).steps[0] < 200 && NowMs() < end)
        SleepMs(20);
    {
        Crowd crowd(EndpointFolder(s), c.loops, c.pipelines, 2000);
        SleepMs(500);
        ASSERT_TRUE(mover.Running()) << ReadFile(err);
        if (c.byInterrupt) {
            kill(mover.Pid(), SIGINT);
            EXPECT_EQ(mover.Wait(20000), 3) << ReadFile(err);
            EXPECT_EQ(ReadFile(err), "steprig-cmd: stopped after the chunk in flight\n");
        } else {
            for (int k = 0; k < 8; ++k) {
                const CmdResult stop = s.Run({"stop"}, 20000);
                EXPECT_EQ(stop.status, 0) << k << ": " << stop.err;
                // The first finds the move; the rest may find it ended.
                if (k == 0) {
                    EXPECT_EQ(stop.err, "");
                }
            }
            EXPECT_EQ(mover.Wait(20000), 3) << ReadFile(err);
        }
    }
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_LT(std::stoi(s.Sim().State()["pos1"]), 3000);
    EXPECT_EQ(s.Run({"quit"}, 20000).status, 0);
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
}

INSTANTIATE_TEST_SUITE_P(By, CmdServeCrowdedTest,
                         testing::Values(CrowdedCase{"OneLoopAndStops", 1, 0, false},
                                         CrowdedCase{"FourLoopsAndCtrlC", 4, 0, true},
                                         CrowdedCase{"PipelinesAndStops", 0, 62, false},
                                         CrowdedCase{"PipelinesAndCtrlC", 0, 62, true}),
                         [](const auto& info) { return std::string(info.param.name); });

// Ctrl+C says "stopped" only for a stop the running Steprig took: one that
// never got an answer ends the client with exit 2 and the reason, and the
// move it could not stop is not reported as stopped.
TEST(CmdServeInterrupt, AStopThatIsNotTakenIsNotReportedAsStopped) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    test::ChildProcess mover;
    const std::string err = s.WorkFile("mover.err");
    ASSERT_TRUE(mover.Start({STEPRIG_CMD_PATH, "--speed", "10", "move", "1", "3000"},
                            s.Environment(), s.WorkFile(""), s.WorkFile("mover.out"), err));
    const double end = NowMs() + 20000;
    while (StepsSent(s.Sim().Received()).steps[0] < 100 && NowMs() < end)
        SleepMs(20);
    ASSERT_EQ(kill(server.Process().Pid(), SIGSTOP), 0);
    kill(mover.Pid(), SIGINT);
    const int code = mover.Wait(20000);
    kill(server.Process().Pid(), SIGCONT);
    EXPECT_EQ(code, 2) << ReadFile(err);
    EXPECT_EQ(ReadFile(err), "steprig-cmd: the stop did not reach the move: The running "
                             "Steprig does not answer.\n");
    EXPECT_EQ(s.Run({"stop"}, 20000).status, 0);
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_EQ(s.Run({"quit"}, 20000).status, 0);
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
}

// The server opens no file a client names: what works alone works served,
// for a FIFO, standard input and process substitution, and the server is
// never held up by them.
TEST(CmdServeFiles, SequencesFromPipesAndStdinRunServedAsAlone) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    WriteFile(s.WorkFile("scan.txt"), "move 1 100\nsave after.txt\n");
    ASSERT_EQ(mkfifo(s.WorkFile("fifo").c_str(), 0600), 0);
    test::ChildProcess waiting;
    ASSERT_TRUE(waiting.Start({STEPRIG_CMD_PATH, "run", "fifo"}, s.Environment(), s.WorkFile(""),
                              s.WorkFile("fifo.out")));
    // Nobody writes the FIFO yet: only that client waits.
    SleepMs(300);
    const CmdResult status = s.Run({"status"}, 5000);
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(Shell(s, "cat scan.txt > fifo").status, 0);
    EXPECT_EQ(waiting.Wait(20000), 0) << ReadFile(s.WorkFile("fifo.out"));

    const CmdResult stdinRun = Shell(s, "\"$CMD\" --json run /dev/stdin < scan.txt");
    EXPECT_EQ(stdinRun.status, 0) << stdinRun.err;
    EXPECT_NE(stdinRun.out.find("\"result\":\"done\""), std::string::npos) << stdinRun.out;
    const CmdResult substituted = Shell(s, "\"$CMD\" run <(cat scan.txt)");
    EXPECT_EQ(substituted.status, 0) << substituted.err;
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_EQ(s.Sim().State()["pos1"], "300");
    // The save of the sequence was written by the client, in its folder.
    EXPECT_EQ(ReadFile(s.WorkFile("after.txt")), "300\r\n0\r\n0\r\n0\r\n");
    EXPECT_EQ(s.Run({"quit"}).status, 0);
}

// A served read opens its connection once the file has been read: the file
// may take longer to come than any connection waits (here the server it
// first found has even been replaced meanwhile).
TEST(CmdServeFiles, AReadOfASlowFileConnectsOnceItIsRead) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server first(s);
    ASSERT_TRUE(first.Start()) << first.Output();
    ASSERT_EQ(mkfifo(s.WorkFile("later.pos").c_str(), 0600), 0);
    test::ChildProcess reader;
    ASSERT_TRUE(reader.Start({STEPRIG_CMD_PATH, "read", "later.pos"}, s.Environment(),
                             s.WorkFile(""), s.WorkFile("read.out"), s.WorkFile("read.err")));
    SleepMs(300);
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(first.Process().Wait(kServeTimeoutMs), 0) << first.Output();
    test::ChildProcess second;
    ASSERT_TRUE(second.Start({STEPRIG_CMD_PATH, "serve"}, s.Environment(), s.WorkFile(""),
                             s.WorkFile("second.out")));
    const std::string socket = EndpointFolder(s) + "/control";
    const double end = NowMs() + kServeTimeoutMs;
    struct stat st {};
    while (stat(socket.c_str(), &st) != 0 && NowMs() < end)
        SleepMs(20);
    ASSERT_TRUE(second.Running()) << ReadFile(s.WorkFile("second.out"));
    EXPECT_EQ(Shell(s, "printf '100\\r\\n0\\r\\n0\\r\\n0\\r\\n' > later.pos").status, 0);
    EXPECT_EQ(reader.Wait(20000), 0) << ReadFile(s.WorkFile("read.err"));
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_EQ(s.Sim().State()["pos1"], "100");
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(second.Wait(kServeTimeoutMs), 0);
}

// Names as the script means them: on Linux only "/" makes a name absolute,
// any byte of a name or folder reaches its file, and a run of any length
// is carried.
TEST(CmdServeFiles, AnyNameThatWorksAloneWorksServed) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    std::string deep;
    while (deep.size() < 3900)
        deep += std::string(199, 'd') + "/";
    ASSERT_EQ(Shell(s, "mkdir -p " + deep + " C: 'tab\tfolder'").status, 0);
    const std::string longName = deep + std::string(4085 - deep.size(), 'n');
    const std::vector<std::vector<std::string>> saves = {
        {"save", "\\p.txt"},       {"save", "C:/c.txt"}, {"save", "with\ttab.txt"},
        {"save", "--", "--x.txt"}, {"save", longName},
    };
    for (const bool served : {false, true}) {
        SCOPED_TRACE(served ? "served" : "alone");
        Server server(s);
        if (served) {
            ASSERT_TRUE(server.Start()) << server.Output();
        }
        for (const auto& save : saves) {
            const std::string file = save.back();
            // Read back relative to the folder: the long one is too long
            // a path from the root.
            const std::string quoted = "'" + file + "'";
            Shell(s, "rm -f -- " + quoted);
            const CmdResult r = s.Run(save);
            EXPECT_EQ(r.status, 0) << file.substr(0, 20) << ": " << r.err.substr(0, 300);
            EXPECT_EQ(Shell(s, "cat -- " + quoted).out, "0\r\n0\r\n0\r\n0\r\n")
                << file.substr(0, 20);
        }
        // The same table there, so that the positions are not in doubt.
        const CmdResult inTab =
            Shell(s, "cd 'tab\tfolder' && \"$CMD\" --config ../config.txt save here.txt");
        EXPECT_EQ(inTab.status, 0) << inTab.err;
        EXPECT_NE(ReadFile(s.WorkFile("tab\tfolder/here.txt")), "");
        if (served) {
            std::string huge;
            for (int k = 0; k < 7000; ++k)
                huge += "# a comment\n";
            // Past what one message of the wire holds: it goes in parts and
            // runs to its last line.
            WriteFile(s.WorkFile("huge.txt"),
                      huge + "move 1 100\nsave huge-end.txt\nmove 1 -100\n");
            const CmdResult big = s.Run({"run", "huge.txt"});
            EXPECT_EQ(big.status, 0) << big.err;
            EXPECT_EQ(ReadFile(s.WorkFile("huge-end.txt")), "100\r\n0\r\n0\r\n0\r\n");
            EXPECT_EQ(s.Run({"quit"}).status, 0);
            EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0);
        }
    }
    EXPECT_EQ(s.Sim().State()["pos1"], "0");
}

// Opens up to `most` connections to the folder's socket and holds them;
// impatient, it stops where the system takes no more; their descriptors.
std::vector<int> FillBacklog(const std::string& folder, std::size_t most, bool patient = false) {
    std::vector<int> fds;
    const std::string path = folder + "/control";
    int tries = 0;
    while (fds.size() < most) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            if (!patient || ++tries > 500)
                break;
            SleepMs(10);
            continue;
        }
        fds.push_back(fd);
    }
    return fds;
}

// Many clients queue instead of being reset: a stopped server's full
// backlog is "busy", never "another user", and 200 idle connections do not
// keep a status out.
TEST(CmdServeCrowd, AFullBacklogIsBusyAndIdleConnectionsKeepNobodyOut) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    ASSERT_EQ(kill(server.Process().Pid(), SIGSTOP), 0);
    std::vector<int> waiting = FillBacklog(EndpointFolder(s), 5000);
    const CmdResult busy = s.Run({"status"}, 10000);
    kill(server.Process().Pid(), SIGCONT);
    EXPECT_EQ(busy.status, 5) << busy.err;
    EXPECT_NE(busy.err.find("takes no more connections"), std::string::npos) << busy.err;
    EXPECT_EQ(busy.err.find("another user"), std::string::npos) << busy.err;
    for (const int fd : waiting)
        close(fd);
    // The server takes the ones left in its backlog first.
    for (int k = 0; k < 50 && s.Run({"status"}, 10000).status != 0; ++k)
        SleepMs(100);

    std::vector<int> idle = FillBacklog(EndpointFolder(s), 200, true);
    ASSERT_EQ(idle.size(), 200u);
    for (int k = 0; k < 3; ++k) {
        const CmdResult status = s.Run({"status"}, 10000);
        EXPECT_EQ(status.status, 0) << status.err;
    }
    for (const int fd : idle)
        close(fd);
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
}

// `clients` connections at once on the endpoint at `folder`, all asking
// status, but for the first, which asks `first`; how many were answered
// with exit 0.
int CallsAtOnce(const std::string& folder, int clients, const char* first) {
    std::atomic<int> ready{0};
    std::atomic<int> answered{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < clients; ++t)
        threads.emplace_back([&, t] {
            ControlRequest request;
            request.folder = "/";
            request.method = t == 0 ? first : "status";
            ++ready;
            while (ready < clients)
                std::this_thread::yield();
            const ControlCall c = CallEndpointAt(folder, request);
            answered += c.result == ControlCall::Result::kAnswered && c.answer.exitCode == 0;
        });
    for (std::thread& t : threads)
        t.join();
    return answered;
}

// The crowd: more than the server holds at once beside the mover, so that
// the later ones wait in the backlog for the room the earlier ones leave.
constexpr int kCrowd = 100;

// The server's loop only sleeps on its endpoint while the engine moves: a
// crowd of clients at once is served meanwhile, and the line carries the
// same bytes as for the same move with nobody asking; a stop among the
// crowd ends the move after its chunk in flight.
TEST(CmdServeEngine, ACrowdAtOnceDuringAMoveIsServedAndTheBytesStayTheSame) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start());
    Server server(s);
    ASSERT_TRUE(server.Start()) << server.Output();
    const auto folded = [&] { return FoldedHex(s.Sim().Received()); };
    // The bytes of one move of 1000 steps from where actuator 1 stands.
    const auto move = [&](const std::function<void()>& meanwhile, std::string* bytes) {
        ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
        const std::string before = folded();
        const int from = StepsSent(s.Sim().Received()).steps[0];
        test::ChildProcess mover;
        const std::string err = s.WorkFile("mover.err");
        ASSERT_TRUE(mover.Start({STEPRIG_CMD_PATH, "--speed", "50", "move", "1", "1000"},
                                s.Environment(), s.WorkFile(""), s.WorkFile("mover.out"), err));
        const double end = NowMs() + 20000;
        while (StepsSent(s.Sim().Received()).steps[0] < from + 100 && NowMs() < end)
            SleepMs(5);
        meanwhile();
        EXPECT_EQ(mover.Wait(20000), 0) << ReadFile(err);
        ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
        const std::string after = folded();
        ASSERT_EQ(after.compare(0, before.size(), before), 0);
        *bytes = after.substr(before.size());
    };
    std::string alone, crowded;
    move([] {}, &alone);
    move([&] { EXPECT_EQ(CallsAtOnce(EndpointFolder(s), kCrowd, "status"), kCrowd); }, &crowded);
    EXPECT_EQ(crowded, alone);
    EXPECT_GT(alone.size(), 10u * 6);

    // The same crowd with a stop among it.
    test::ChildProcess mover;
    const std::string err = s.WorkFile("stopped.err");
    ASSERT_TRUE(mover.Start({STEPRIG_CMD_PATH, "--speed", "50", "move", "1", "3000"},
                            s.Environment(), s.WorkFile(""), s.WorkFile("stopped.out"), err));
    const int from = StepsSent(s.Sim().Received()).steps[0];
    const double end = NowMs() + 20000;
    while (StepsSent(s.Sim().Received()).steps[0] < from + 100 && NowMs() < end)
        SleepMs(5);
    EXPECT_EQ(CallsAtOnce(EndpointFolder(s), kCrowd, "stop"), kCrowd);
    EXPECT_EQ(mover.Wait(20000), 3) << ReadFile(err);
    ASSERT_TRUE(WaitQuiet(s.Sim(), 20000));
    EXPECT_LT(StepsSent(s.Sim().Received()).steps[0], from + 3000);
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(server.Process().Wait(kServeTimeoutMs), 0) << server.Output();
}

} // namespace
} // namespace steprig::e2e
