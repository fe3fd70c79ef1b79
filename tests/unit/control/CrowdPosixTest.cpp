// Other clients of the same user crowding the endpoint during a move: the
// stop still reaches the move. On Linux, where connections queue in the
// system's backlog before the server takes them, so one thread can line
// them up in a known order.
#include "control/ControlServer.h"
#include "control/PrivateFolderPosix.h"

#include "TestEndpoint.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace steprig {
namespace {

ControlRequest Request(const std::string& command) {
    ControlRequest r;
    r.folder = "/";
    r.method = command;
    return r;
}

ControlAnswer Out(int code, const std::string& out) {
    ControlAnswer a;
    a.exitCode = code;
    a.out = out;
    return a;
}

class CrowdTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason(); }
    void TearDown() override {
        for (const int fd : crowd)
            close(fd);
    }

    // A connection in the backlog, not yet taken by the server.
    int Connect() {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath(endpoint.Where());
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            ADD_FAILURE() << "connect: " << std::strerror(errno);
            close(fd);
            return -1;
        }
        return fd;
    }
    static void Send(int fd, const std::string& bytes) {
        ASSERT_EQ(send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL),
                  static_cast<ssize_t>(bytes.size()));
    }
    // Serves until the connection's answer has ended or the server has
    // closed it; what came.
    std::string AnswerOf(int fd) {
        std::string in;
        for (int k = 0; k < 2000 && in.find("\nend\n") == std::string::npos; ++k) {
            server.Service();
            pollfd ready{fd, POLLIN, 0};
            if (poll(&ready, 1, 1) <= 0)
                continue;
            char buffer[4096];
            const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0)
                return in + (n == 0 ? "<closed>" : "<" + std::string(std::strerror(errno)) + ">");
            in.append(buffer, static_cast<std::size_t>(n));
        }
        return in;
    }

    // Starts a move whose answer is deferred, as the move engine's is, runs
    // `crowding` while it goes on, then sends a stop and says what it was
    // answered. The move ends 3 when the stop reached it.
    std::string StopDuring(const std::function<void()>& crowding) {
        const int mover = Connect();
        Send(mover, EncodeRequest(Request("move")));
        for (int k = 0; k < 1000 && !moveReply; ++k)
            server.Service();
        EXPECT_TRUE(moveReply);
        crowding();
        const int stop = Connect();
        Send(stop, EncodeRequest(Request("stop")));
        // Those that come after the stop are taken after it.
        for (int k = 0; k < 100; ++k)
            crowd.push_back(Connect());
        const std::string stopAnswer = AnswerOf(stop);
        close(stop);
        if (moveReply)
            moveReply->Finish(Out(stopped ? 3 : 0, "moved\n"));
        moveAnswer = AnswerOf(mover);
        close(mover);
        return stopAnswer;
    }

    test::TestEndpoint endpoint;
    std::vector<int> crowd;
    IControlReply* moveReply = nullptr;
    bool stopped = false;
    std::size_t stops = 0;
    std::string moveAnswer;
    std::size_t most = 0;
    std::function<void()> during;
    ControlServer server{[this](const ControlRequest& request, const ServeContext& context) {
        most = std::max(most, server.Connections());
        if (during)
            during();
        if (request.method == "move") {
            moveReply = context.reply;
            moveReply->Defer();
            return Out(0, "");
        }
        if (request.method == "stop") {
            ++stops;
            stopped = true;
            return Out(0, "");
        }
        // An answer larger than a socket takes, for clients that never read.
        return Out(0, std::string(200000, 's'));
    }};
};

struct CrowdCase {
    const char* name;
    // Connections taken and left silent before the stop comes.
    int silent;
    // Connections that pipeline requests and never read their answers.
    int pipelining;
};

class StopInACrowdTest : public CrowdTest, public ::testing::WithParamInterface<CrowdCase> {};

TEST_P(StopInACrowdTest, TheStopReachesTheMove) {
    const CrowdCase& c = GetParam();
    const std::string answer = StopDuring([&] {
        for (int k = 0; k < c.silent; ++k) {
            crowd.push_back(Connect());
            server.Service();
        }
        for (int k = 0; k < c.pipelining; ++k) {
            const int fd = Connect();
            crowd.push_back(fd);
            std::string requests;
            for (int n = 0; n < 20; ++n)
                requests += EncodeRequest(Request("status"));
            Send(fd, requests);
            server.Service();
        }
    });
    EXPECT_NE(answer.find("\nexit 0\n"), std::string::npos) << answer.substr(0, 200);
    EXPECT_TRUE(stopped);
    EXPECT_NE(moveAnswer.find("\nexit 3\n"), std::string::npos) << moveAnswer.substr(0, 200);
    EXPECT_LE(most, kMaxConnections + 1);
}

INSTANTIATE_TEST_SUITE_P(By, StopInACrowdTest,
                         ::testing::Values(CrowdCase{"ConnectionsBehindIt", 0, 0},
                                           CrowdCase{"EverySlotHeldSilent", 70, 0},
                                           CrowdCase{"EverySlotPipeliningUnread", 0, 63},
                                           CrowdCase{"Both", 30, 40}),
                         [](const auto& info) { return std::string(info.param.name); });

// A client connecting in a loop: each Service() takes a bounded number of
// connections, each with its request read, and says to come back at once,
// instead of staying in the accept loop while the move waits.
TEST_F(CrowdTest, AcceptingIsBoundedPerPassAndTheRestIsDueAtOnce) {
    const std::string stop = EncodeRequest(Request("stop"));
    for (;;) {
        const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const std::string path = SocketPath(endpoint.Where());
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            close(fd);
            break;
        }
        crowd.push_back(fd);
        Send(fd, stop);
    }
    ASSERT_GT(crowd.size(), kAcceptPerPass) << "the backlog holds no more than a pass takes";
    server.Service();
    EXPECT_EQ(stops, kAcceptPerPass);
    EXPECT_EQ(server.DueInMs(), 0);
    server.Service();
    EXPECT_EQ(stops, crowd.size());
    // One over while the last one taken waits for room.
    EXPECT_LE(server.Connections(), kMaxConnections + 1);
}

// A client that pipelines many requests holds a pass no longer than its
// turn; the rest are due at once, not left for a wake that never comes.
TEST_F(CrowdTest, APipeliningClientIsServedATurnAtATime) {
    const int fd = Connect();
    crowd.push_back(fd);
    std::string requests;
    for (int k = 0; k < 20; ++k)
        requests += EncodeRequest(Request("stop"));
    Send(fd, requests);
    server.Service();
    EXPECT_EQ(stops, static_cast<std::size_t>(kRequestsPerTurn));
    EXPECT_EQ(server.DueInMs(), 0);
    for (int k = 0; k < 20 && stops < 20; ++k)
        server.Service();
    EXPECT_EQ(stops, 20u);
}

// Service() from inside a handler takes nobody and serves nothing: the
// pass it would nest in walks the list of connections.
TEST_F(CrowdTest, AServiceFromInsideAHandlerDoesNothing) {
    std::size_t inside = 0;
    during = [&] {
        for (int k = 0; k < 8; ++k)
            crowd.push_back(Connect());
        server.Service();
        inside = server.Connections();
    };
    const int fd = Connect();
    crowd.push_back(fd);
    Send(fd, EncodeRequest(Request("status")));
    server.Service();
    EXPECT_EQ(inside, 1u);
    during = nullptr;
    server.Service();
    EXPECT_EQ(server.Connections(), 9u);
}

} // namespace
} // namespace steprig
