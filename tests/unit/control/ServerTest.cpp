// Server and client in one process, on both platforms. The client's wait
// hook drives the server, as a window's event loop would, so every case
// runs on one thread and in a fixed order.
#include "control/ClientChannel.h"
#include "control/Commands.h"
#include "control/ControlClient.h"
#include "control/ControlServer.h"

#include "TestEndpoint.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace steprig {
namespace {

ControlRequest Request(const std::string& command, std::vector<std::string> args = {}) {
    return ControlRequest{"/home/ana/scan", {}, command, std::move(args)};
}

// A server at a test's own endpoint whose handler the test sets.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason(); }

    ControlCall Call(const ControlRequest& request) {
        return CallEndpointAt(endpoint.Where(), request, [this] { server.Service(); });
    }

    // Serves until the condition holds, for connections no client call drives.
    void ServeUntil(const std::function<bool()>& done) {
        for (int k = 0; k < 1000 && !done(); ++k) {
            server.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    test::TestEndpoint endpoint;
    std::vector<ControlRequest> seen;
    std::vector<bool> nested;
    std::function<ControlAnswer(const ControlRequest&)> reply = [](const ControlRequest&) {
        return ControlAnswer{0, "done\n", ""};
    };
    ControlServer server{[this](const ControlRequest& request, const ServeContext& context) {
        seen.push_back(request);
        nested.push_back(context.nested);
        return reply(request);
    }};
};

TEST_F(ControlServerTest, ARequestReachesTheHandlerAndItsAnswerComesBack) {
    reply = [](const ControlRequest&) { return ControlAnswer{3, "1 X stage 40\n", "Stopped.\n"}; };
    const ControlRequest request{"/home/ana/scan", {"--json"}, "move", {"1", "40", "--to"}};
    const ControlCall call = Call(request);
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(call.answer.exitCode, 3);
    EXPECT_EQ(call.answer.out, "1 X stage 40\n");
    EXPECT_EQ(call.answer.err, "Stopped.\n");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].folder, request.folder);
    EXPECT_EQ(seen[0].options, request.options);
    EXPECT_EQ(seen[0].command, "move");
    EXPECT_EQ(seen[0].args, request.args);
    EXPECT_FALSE(nested[0]);
    // The connection is closed after its answer; the next call is a new one.
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
    EXPECT_EQ(server.Connections(), 0u);
}

TEST_F(ControlServerTest, MalformedBytesGetAnErrorAnswerAndNothingRuns) {
    const std::string cases[] = {
        "GET / HTTP/1.1\r\n\r\n",
        "steprig-control 1\nfolder /tmp\ncommand launch\nend\n",
        "steprig-control 1\nfolder /tmp\ncommand save\narg " + std::string(8000, 'a'),
    };
    for (const std::string& bytes : cases) {
        ConnectResult connection = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
        ASSERT_TRUE(connection.channel) << connection.reason;
        std::string reason;
        // The server stops reading at the bound, so the long one may not go
        // out whole; what matters is the answer.
        connection.channel->SendAll(bytes.substr(0, 5000), reason);
        std::string answer;
        for (int k = 0; k < 500; ++k) {
            server.Service();
            if (connection.channel->Receive(answer, 10, reason) == IClientChannel::Wait::kEnd)
                break;
        }
        ControlAnswer read;
        ASSERT_TRUE(ParseAnswer(answer, read, reason)) << reason << "\n" << answer;
        EXPECT_EQ(read.exitCode, kAnswerBadRequest);
        EXPECT_EQ(read.err.rfind("steprig: bad request: ", 0), 0u) << read.err;
    }
    EXPECT_TRUE(seen.empty());
}

TEST_F(ControlServerTest, WhileAHandlerRunsOthersAreServedNestedAndToldBusy) {
    // The move's handler re-enters Service() as a move's wait hook does;
    // meanwhile a second client asks for home and a third for status.
    // The handler applies the owner's busy rule with what ServeContext says.
    std::vector<ControlCall> during;
    reply = [&](const ControlRequest& request) {
        if (nested.back() && !ServedWhileBusy(request))
            return BusyAnswer();
        if (request.command == "move") {
            during.push_back(Call(Request("home")));
            during.push_back(Call(Request("status")));
            return ControlAnswer{0, "moved\n", ""};
        }
        return ControlAnswer{0, request.command + " served\n", ""};
    };
    const ControlCall move = Call(Request("move", {"1", "100"}));
    ASSERT_EQ(move.result, ControlCall::Result::kAnswered) << move.reason;
    EXPECT_EQ(move.answer.out, "moved\n");
    ASSERT_EQ(during.size(), 2u);
    EXPECT_EQ(during[0].answer.exitCode, kAnswerBusy);
    EXPECT_EQ(during[0].answer.err, "Steprig is busy.\n");
    EXPECT_EQ(during[1].answer.exitCode, 0);
    EXPECT_EQ(during[1].answer.out, "status served\n");
    EXPECT_EQ(nested, (std::vector<bool>{false, true, true}));
    // Once the move is over, home is served again.
    EXPECT_EQ(Call(Request("home")).answer.out, "home served\n");
}

TEST_F(ControlServerTest, SilentAndHalfRequestsHoldNothingUp) {
    ConnectResult silent = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ConnectResult half = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(silent.channel && half.channel);
    std::string reason;
    ASSERT_TRUE(half.channel->SendAll("steprig-control 1\nfolder /tmp\ncomm", reason));
    const ControlCall call = Call(Request("status"));
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_EQ(server.Connections(), 2u);
    // Going away without finishing frees their places.
    silent.channel.reset();
    half.channel.reset();
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ControlServerTest, ARequestArrivingInPiecesRunsOnceItIsWhole) {
    ConnectResult client = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(client.channel);
    const std::string bytes = EncodeRequest(Request("set", {"1", "2", "3", "4"}));
    std::string reason;
    for (std::size_t at = 0; at < bytes.size(); at += 7) {
        ASSERT_TRUE(client.channel->SendAll(bytes.substr(at, 7), reason)) << reason;
        if (at + 7 < bytes.size()) {
            for (int k = 0; k < 3; ++k)
                server.Service();
            EXPECT_TRUE(seen.empty()) << at;
        }
    }
    ServeUntil([&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].args, (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ControlServerTest, SilentClientsAreDroppedAtTheirDeadlineAndTheirNumberIsBounded) {
    // More silent clients than places: the ones beyond are turned away, and
    // the rest go at the deadline, so a well-behaved client gets in again.
    server.SetRequestDeadline(300);
    std::vector<std::unique_ptr<IClientChannel>> silent;
    for (std::size_t k = 0; k <= kMaxConnections; ++k) {
        silent.push_back(ConnectTo(endpoint.Where(), kConnectTimeoutMs).channel);
        ASSERT_TRUE(silent.back());
        server.Service();
    }
    EXPECT_EQ(server.Connections(), kMaxConnections);
    std::string bytes;
    std::string reason;
    IClientChannel::Wait wait = IClientChannel::Wait::kNothingYet;
    for (int k = 0; k < 100 && wait != IClientChannel::Wait::kEnd; ++k)
        wait = silent.back()->Receive(bytes, 10, reason);
    EXPECT_EQ(wait, IClientChannel::Wait::kEnd);
    EXPECT_TRUE(bytes.empty());
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ControlServerTest, AClientThatStopsReadingOrVanishesMidAnswerCostsNothing) {
    reply = [](const ControlRequest& request) {
        return ControlAnswer{0, std::string(request.command == "status" ? 10 : 4 << 20, 'x'), ""};
    };
    ConnectResult reader = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(reader.channel);
    std::string reason;
    ASSERT_TRUE(reader.channel->SendAll(EncodeRequest(Request("home")), reason));
    ServeUntil([&] { return !seen.empty(); });
    ASSERT_EQ(seen.size(), 1u);
    // It reads a little and then nothing: the server goes on serving.
    std::string some;
    for (int k = 0; k < 100 && some.empty(); ++k)
        reader.channel->Receive(some, 10, reason);
    EXPECT_FALSE(some.empty());
    const ControlCall call = Call(Request("status"));
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(server.Connections(), 1u);
    // Then it vanishes with most of its answer unsent.
    reader.channel.reset();
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
}

TEST_F(ControlServerTest, ALiveEndpointIsNotTakenOver) {
    ControlServer second{
        [](const ControlRequest&, const ServeContext&) { return ControlAnswer{}; }};
    EXPECT_FALSE(second.OpenAt(endpoint.Where()));
    EXPECT_FALSE(second.Serving());
    EXPECT_NE(second.Reason().find("another Steprig already serves"), std::string::npos)
        << second.Reason();
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ControlServerTest, QuitFromInsideTheHandlerIsAnsweredThenServingEnds) {
    reply = [this](const ControlRequest& request) {
        if (request.command == "quit")
            server.Close();
        return ControlAnswer{0, "", ""};
    };
    EXPECT_EQ(Call(Request("quit")).result, ControlCall::Result::kAnswered);
    EXPECT_FALSE(server.Serving());
    // Nothing serves now: the client learns it at once, and a new server
    // may take the endpoint.
    EXPECT_EQ(CallEndpointAt(endpoint.Where(), Request("status")).result,
              ControlCall::Result::kNoEndpoint);
    ControlServer next{[](const ControlRequest&, const ServeContext&) { return ControlAnswer{}; }};
    EXPECT_TRUE(next.OpenAt(endpoint.Where())) << next.Reason();
}

} // namespace
} // namespace steprig
