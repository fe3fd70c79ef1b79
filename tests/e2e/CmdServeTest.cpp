// "steprig-cmd serve" against steprig-sim: it connects once, carries out a
// sequence of calls on that one connection, stops a client's move on the
// client's Ctrl+C, and disconnects on quit or SIGTERM.

#include "ChildProcess.h"
#include "CmdSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

#include <string>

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

} // namespace
} // namespace steprig::e2e
