// Server and client in one process, on both platforms. The client's wait
// hook drives the server, as a window's event loop would, so every case
// runs on one thread and in a fixed order.
#include "control/ClientChannel.h"
#include "control/ControlClient.h"
#include "control/ControlServer.h"

#include "TestEndpoint.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace steprig {
namespace {

// The server carries a request's values as they are, whatever their names.
ControlRequest Request(const std::string& method, const std::vector<std::string>& values = {}) {
    ControlRequest r;
    r.folder = "/home/ana/scan";
    r.method = method;
    for (const std::string& v : values)
        r.params.push_back({"file", v});
    return r;
}

std::vector<std::string> Values(const ControlRequest& r) {
    std::vector<std::string> values;
    for (const WireParam& p : r.params)
        values.push_back(p.value);
    return values;
}

ControlAnswer Answer(int code, const std::string& out, const std::string& err = "") {
    ControlAnswer a;
    a.exitCode = code;
    a.out = out;
    a.err = err;
    return a;
}

// A server at a test's own endpoint whose handler the test sets.
class ControlServerTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.OpenAt(endpoint.Where())) << server.Reason(); }

    CallHooks Driving() {
        CallHooks hooks;
        hooks.whileWaiting = [this] { server.Service(); };
        hooks.sliceMs = 1;
        return hooks;
    }
    ControlCall Call(const ControlRequest& request) {
        return CallEndpointAt(endpoint.Where(), request, Driving());
    }

    // Serves until the condition holds, for connections no client call drives.
    void ServeUntil(const std::function<bool()>& done) {
        for (int k = 0; k < 1000 && !done(); ++k) {
            server.Service();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }

    // Sends raw bytes on a connection of its own and reads until the server
    // closes it or an answer's end has come.
    std::string Raw(const std::string& bytes) {
        ConnectResult connection = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
        EXPECT_TRUE(connection.channel) << connection.reason;
        if (!connection.channel)
            return "";
        // In pieces, serving between them: on one thread a write larger
        // than the pipe's buffer would wait for a reader that cannot run.
        std::string reason;
        for (std::size_t at = 0; at < bytes.size(); at += 4096) {
            if (!connection.channel->SendAll(bytes.substr(at, 4096), reason))
                break;
            server.Service();
        }
        std::string answer;
        for (int k = 0; k < 500; ++k) {
            server.Service();
            if (connection.channel->Receive(answer, 10, reason) == IClientChannel::Wait::kEnd ||
                answer.find("\nend\n") != std::string::npos)
                break;
        }
        return answer;
    }

    test::TestEndpoint endpoint;
    std::vector<ControlRequest> seen;
    std::function<ControlAnswer(const ControlRequest&, const ServeContext&)> reply =
        [](const ControlRequest&, const ServeContext&) { return Answer(0, "done\n"); };
    ControlServer server{[this](const ControlRequest& request, const ServeContext& context) {
        seen.push_back(request);
        return reply(request, context);
    }};
};

TEST_F(ControlServerTest, OneConnectionCarriesRequestAfterRequest) {
    reply = [](const ControlRequest& r, const ServeContext&) {
        ControlAnswer a =
            Answer(r.method == "move" ? 3 : 0, r.params.empty() ? "" : r.params[0].value,
                   "line one\nline\ttwo\n");
        a.files = {"1\r\n2\r\n3\r\n4\r\n"};
        return a;
    };
    ControlCall failure;
    auto connection = ControlConnection::Open(endpoint.Where(), &failure);
    ASSERT_TRUE(connection) << failure.reason;
    const std::string names[] = {"with\ttab.txt", "\\p.txt", "C:/c.txt", "--x.txt",
                                 std::string(4085, 'n')};
    for (const std::string& name : names) {
        const ControlCall call = connection->Call(Request("move", {name}), Driving());
        ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
        EXPECT_EQ(call.answer.exitCode, 3);
        EXPECT_EQ(call.answer.out, name);
        EXPECT_EQ(call.answer.err, "line one\nline\ttwo\n");
        EXPECT_EQ(call.answer.files, std::vector<std::string>{"1\r\n2\r\n3\r\n4\r\n"});
        EXPECT_EQ(server.Connections(), 1u);
    }
    ASSERT_EQ(seen.size(), std::size(names));
    EXPECT_EQ(seen[0].params[0].value, "with\ttab.txt");
    connection.reset();
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
}

// An owner that only services when it is woken, with no timeout to save it,
// and a client on a thread of its own: a missed wake hangs here. The owner
// sleeps in Wait(), or is woken from the listener's own thread where the
// platform has no descriptor for an event loop to watch.
enum class Owner { kSleepsInWait, kWokenByTheListener };

class SleepingOwnerTest : public ControlServerTest, public ::testing::WithParamInterface<Owner> {
protected:
    // Shared with the listener's thread, which may wake until the server goes.
    struct Wakes {
        std::mutex mutex;
        std::condition_variable cv;
        int pending = 0;
        int total = 0;
    };

    void SetUp() override {
        ControlServerTest::SetUp();
        reply = [](const ControlRequest& r, const ServeContext&) { return Answer(0, r.method); };
        if (GetParam() == Owner::kWokenByTheListener && !server.WakeBy([wakes = wakes] {
                {
                    std::lock_guard<std::mutex> lock(wakes->mutex);
                    ++wakes->pending;
                    ++wakes->total;
                }
                wakes->cv.notify_one();
            }))
            GTEST_SKIP() << "the endpoint has a descriptor to watch here";
    }
    void TearDown() override {
        if (client.joinable())
            client.join();
    }

    // One sleep of the owner, until it is woken (or ms pass, or the client
    // has left: a hang-up wakes it, but the count may have gone first).
    void Sleep(int ms) {
        if (GetParam() == Owner::kSleepsInWait) {
            server.Wait(ms);
            return;
        }
        std::unique_lock<std::mutex> lock(wakes->mutex);
        wakes->cv.wait_for(lock, std::chrono::milliseconds(ms),
                           [&] { return wakes->pending > 0 || ClientLeft(); });
        wakes->pending = 0;
    }
    int WakeCount() {
        std::lock_guard<std::mutex> lock(wakes->mutex);
        return wakes->total;
    }
    void ServeUntilTheClientLeaves() {
        while (!ClientLeft()) {
            server.Service();
            if (!ClientLeft())
                Sleep(600000);
        }
    }
    bool ClientLeft() const { return done && server.Connections() == 0; }

    // Says the client is leaving before its connection goes: declared after
    // the connection, it ends first. The hang-up then finds done set.
    struct Leaving {
        std::atomic<bool>& done;
        ~Leaving() { done = true; }
    };
    void StartClient(std::function<void()> steps) {
        client = std::thread([this, steps = std::move(steps)] {
            steps();
            done = true;
        });
    }
    // Calls one after another on one connection, and hangs up.
    void StartCalls(std::vector<std::string> commands) {
        StartClient([this, commands = std::move(commands)] {
            ControlCall failure;
            auto connection = ControlConnection::Open(endpoint.Where(), &failure);
            const Leaving leaving{done};
            if (!connection) {
                calls.push_back(failure);
                return;
            }
            for (const std::string& command : commands)
                calls.push_back(connection->Call(Request(command)));
        });
    }
    void ExpectAnswered(const std::vector<std::string>& commands) {
        client.join();
        ASSERT_EQ(calls.size(), commands.size()) << calls[0].reason;
        for (std::size_t k = 0; k < calls.size(); ++k) {
            ASSERT_EQ(calls[k].result, ControlCall::Result::kAnswered) << calls[k].reason;
            EXPECT_EQ(calls[k].answer.out, commands[k]);
        }
    }

    std::shared_ptr<Wakes> wakes = std::make_shared<Wakes>();
    std::atomic<bool> done{false};
    std::vector<ControlCall> calls;
    std::thread client;
};

// Each step of a client wakes the owner: the connection, each request, the
// answer's writes and the hang-up.
TEST_P(SleepingOwnerTest, IsWokenForEachStepOfItsClient) {
    const std::vector<std::string> commands = {"status", "where", "status"};
    StartCalls(commands);
    ServeUntilTheClientLeaves();
    ExpectAnswered(commands);
}

// A second request sent while the first one's long answer is still being
// written is answered too: its bytes arrived while nothing read them, and
// their wake came then.
TEST_P(SleepingOwnerTest, AnswersARequestSentWhileTheLastAnswerWasWritten) {
    const std::string longOut(kMaxAnswerBytes - 1000, 'x');
    reply = [&](const ControlRequest& r, const ServeContext&) {
        return Answer(0, r.method == "status" ? longOut : r.method);
    };
    AnswerReader first, second;
    AnswerReader::State got = AnswerReader::State::kMore;
    StartClient([&] {
        ConnectResult connection = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
        const Leaving leaving{done};
        std::string reason;
        if (!connection.channel ||
            !connection.channel->SendAll(EncodeRequest(Request("status")), reason))
            return;
        // The second request once the first answer has begun, and is
        // stuck in the full buffers until the client reads on.
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        bool firstDone = false;
        bool secondSent = false;
        while (got == AnswerReader::State::kMore && std::chrono::steady_clock::now() < end) {
            std::string bytes;
            if (connection.channel->Receive(bytes, 100, reason) == IClientChannel::Wait::kEnd)
                return;
            if (!bytes.empty() && !secondSent) {
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                if (!connection.channel->SendAll(EncodeRequest(Request("where")), reason))
                    return;
                secondSent = true;
            }
            if (!firstDone) {
                if (first.Take(bytes) != AnswerReader::State::kDone)
                    continue;
                firstDone = true;
                bytes = first.Rest();
            }
            got = second.Take(bytes);
        }
    });
    ServeUntilTheClientLeaves();
    client.join();
    ASSERT_EQ(got, AnswerReader::State::kDone) << second.Error();
    EXPECT_EQ(first.Answer().out, longOut);
    EXPECT_EQ(second.Answer().out, "where");
}

// While a request runs and its client waits quietly, nothing wakes the
// owner beyond the request's own first write: an operation that has ended
// and waits for the owner wakes it once, not on every look.
TEST_P(SleepingOwnerTest, IsNotWokenAgainForWhatItHasSeen) {
    if (GetParam() == Owner::kSleepsInWait)
        GTEST_SKIP() << "a Wait() owner has no wakes to count";
    IControlReply* holding = nullptr;
    reply = [&](const ControlRequest& r, const ServeContext& context) {
        if (r.method != "hold")
            return Answer(0, r.method);
        holding = context.reply;
        holding->Defer();
        return ControlAnswer();
    };
    StartCalls({"hold"});
    while (!holding) {
        server.Service();
        if (!holding)
            Sleep(600000);
    }
    // The owner's loop goes on while the request is held, as it does while
    // the move engine runs one.
    const int before = WakeCount();
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
    while (std::chrono::steady_clock::now() < end) {
        Sleep(10);
        server.Service();
    }
    const int wakesDuring = WakeCount() - before;
    holding->Finish(Answer(0, "hold"));
    ServeUntilTheClientLeaves();
    ExpectAnswered({"hold"});
    EXPECT_GE(wakesDuring, 0);
    EXPECT_LE(wakesDuring, 2);
}

INSTANTIATE_TEST_SUITE_P(Owners, SleepingOwnerTest,
                         testing::Values(Owner::kSleepsInWait, Owner::kWokenByTheListener),
                         [](const auto& info) {
                             return info.param == Owner::kSleepsInWait ? "SleepsInWait"
                                                                       : "WokenByTheListener";
                         });

TEST_F(ControlServerTest, MalformedBytesGetAnErrorAnswerAndNothingRuns) {
    const std::string cases[] = {
        "GET / HTTP/1.1\r\n\r\n",
        "steprig-control 3.0\nfolder /tmp\nmethod sa\\ve\nend\n",
        "steprig-control 3.0\nfolder /tmp\nmethod save\nparam file " + std::string(70000, 'a'),
    };
    for (const std::string& bytes : cases) {
        AnswerReader reader;
        ASSERT_EQ(reader.Take(Raw(bytes)), AnswerReader::State::kDone) << reader.Error();
        EXPECT_EQ(reader.Answer().exitCode, kExitBadRequest);
        EXPECT_EQ(reader.Answer().err.rfind("steprig: bad request: ", 0), 0u)
            << reader.Answer().err;
    }
    EXPECT_TRUE(seen.empty());
}

// The first release's request gets an answer this client and that one can
// both tell: in this version, naming both; and a later minor's request with
// fields unknown here is served.
TEST_F(ControlServerTest, AnOldRequestIsToldTheVersionsAndALaterMinorIsServed) {
    AnswerReader old;
    ASSERT_EQ(old.Take(Raw("steprig-control 1\nfolder /\ncommand status\nend\n")),
              AnswerReader::State::kDone);
    EXPECT_EQ(old.Answer().exitCode, kExitBadRequest);
    EXPECT_NE(old.Answer().err.find("version 1.0 is not spoken here (this Steprig speaks 3.0)"),
              std::string::npos)
        << old.Answer().err;
    AnswerReader later;
    ASSERT_EQ(later.Take(Raw("steprig-control 3.9\nfolder /\nurgent yes\nmethod status\nend\n")),
              AnswerReader::State::kDone);
    EXPECT_EQ(later.Answer().out, "done\n");
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "status");
}

// A move's answer is deferred, as the move engine's is, and the owner's
// loop serves on. A thousand status calls meanwhile, each on a connection
// of its own, then a stop: every one is answered, and finished connections
// go at once.
TEST_F(ControlServerTest, AThousandCallsDuringAMoveAndTheStopStillGetsThrough) {
    IControlReply* moving = nullptr;
    bool stopped = false;
    reply = [&](const ControlRequest& request, const ServeContext& context) {
        if (request.method == "move") {
            moving = context.reply;
            moving->Defer();
            return ControlAnswer();
        }
        if (request.method == "stop") {
            stopped = true;
            return Answer(0, "stopping\n");
        }
        return Answer(0, "status\n");
    };
    // The mover waits on a thread of its own; this thread is the owner's loop.
    ControlCall move;
    std::thread mover([&] {
        move = CallEndpointAt(endpoint.Where(), Request("move", {"1", "100"}));
    });
    ServeUntil([&] { return moving != nullptr; });
    if (!moving) {
        server.Close();
        mover.join();
        FAIL() << "the move was not taken";
    }
    int served = 0;
    std::size_t most = 0;
    for (int k = 0; k < 1000; ++k) {
        const ControlCall status = Call(Request("status"));
        served += status.result == ControlCall::Result::kAnswered;
        most = std::max(most, server.Connections());
    }
    EXPECT_EQ(Call(Request("stop")).answer.out, "stopping\n");
    moving->Finish(Answer(stopped ? 3 : 0, "moved\n"));
    ServeUntil([&] { return server.Connections() == 0; });
    mover.join();
    ASSERT_EQ(move.result, ControlCall::Result::kAnswered) << move.reason;
    EXPECT_EQ(move.answer.exitCode, 3);
    EXPECT_EQ(served, 1000);
    EXPECT_LE(most, 3u);
}

TEST_F(ControlServerTest, AMovesProgressReachesTheClientWhileItRuns) {
    std::vector<int> heard;
    std::atomic<std::size_t> count{0};
    std::size_t heardDuring = 0;
    reply = [&](const ControlRequest&, const ServeContext& context) {
        context.reply->Span(2, 0, 300);
        for (int p = 100; p <= 300; p += 100) {
            context.reply->Progress(2, p);
            const auto want = static_cast<std::size_t>(p / 100 + 1);
            for (int k = 0; k < 400 && count < want; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        heardDuring = count;
        return Answer(0, "moved\n");
    };
    // The client's hook runs on the same thread, so the stream is read on a
    // second one.
    ControlCall call;
    std::thread client([&] {
        CallHooks hooks;
        hooks.onEvent = [&](const AnswerReader::Event& e) {
            heard.push_back(e.position);
            ++count;
        };
        call = CallEndpointAt(endpoint.Where(), Request("move", {"2", "300"}), hooks);
    });
    ServeUntil([&] { return !seen.empty(); });
    client.join();
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(heard, (std::vector<int>{300, 100, 200, 300}));
    EXPECT_EQ(heardDuring, 4u);
}

TEST_F(ControlServerTest, TwoHundredIdleConnectionsDoNotKeepAStatusOut) {
    std::vector<std::unique_ptr<IClientChannel>> idle;
    for (int k = 0; k < 200; ++k) {
        ConnectResult c = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
        ASSERT_TRUE(c.channel) << k << ": " << c.reason;
        idle.push_back(std::move(c.channel));
        server.Service();
    }
    EXPECT_LE(server.Connections(), kMaxConnections);
    for (int k = 0; k < 3; ++k) {
        const ControlCall call = Call(Request("status"));
        ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    }
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(ControlServerTest, SilentAndHalfRequestsAreDroppedAtTheirDeadline) {
    server.SetRequestDeadline(300);
    server.SetIdleLimit(600);
    ConnectResult silent = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ConnectResult half = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(silent.channel && half.channel);
    std::string reason;
    ASSERT_TRUE(half.channel->SendAll("steprig-control 3.0\nfolder /tmp\nmeth", reason));
    const ControlCall call = Call(Request("status"));
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    EXPECT_EQ(seen.size(), 1u);
    server.Service(); // the status call's connection has closed
    EXPECT_EQ(server.Connections(), 2u);
    ServeUntil([&] { return server.Connections() == 1; });
    EXPECT_EQ(server.Connections(), 1u); // the half one has gone
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(seen.size(), 1u);
}

// An owner that sleeps until the endpoint wakes it or DueInMs() comes round
// (the window's way) still drops silent and half requests at their
// deadlines: a deadline DueInMs() forgot would leave it asleep.
TEST_F(ControlServerTest, AnOwnerThatLooksOnlyWhenWokenOrDueKeepsTheDeadlines) {
    server.SetRequestDeadline(300);
    server.SetIdleLimit(600);
    EXPECT_LT(server.DueInMs(), 0); // nobody connected: nothing due
    ConnectResult silent = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ConnectResult half = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(silent.channel && half.channel);
    std::string reason;
    ASSERT_TRUE(half.channel->SendAll("steprig-control 3.0\nfolder /tmp\nmeth", reason));
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    std::size_t most = 0;
    for (;;) {
        server.Service();
        most = std::max(most, server.Connections());
        if ((most == 2 && server.Connections() == 0) || std::chrono::steady_clock::now() > end)
            break;
        const double due = server.DueInMs();
        if (server.Connections() > 0) {
            EXPECT_GE(due, 0) << server.Connections() << " connections and nothing due";
        }
        server.Wait(due < 0 ? 5000 : static_cast<int>(due) + 1);
    }
    EXPECT_EQ(most, 2u);
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_LT(server.DueInMs(), 0);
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
    EXPECT_EQ(Values(seen[0]), (std::vector<std::string>{"1", "2", "3", "4"}));
}

TEST_F(ControlServerTest, AClientThatStopsReadingOrVanishesMidAnswerCostsNothing) {
    reply = [](const ControlRequest& request, const ServeContext&) {
        return Answer(0, std::string(request.method == "status" ? 10 : 900000, 'x'));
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
    server.Service(); // the status call's connection has closed
    EXPECT_EQ(server.Connections(), 1u);
    // Then it vanishes with most of its answer unsent.
    reader.channel.reset();
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
}

// A client that pipelines requests and never reads its answers holds its
// slot only until the write deadline.
TEST_F(ControlServerTest, AClientThatTakesNoneOfItsAnswerIsDroppedAtTheWriteDeadline) {
    server.SetWriteDeadline(300);
    reply = [](const ControlRequest&, const ServeContext&) {
        return Answer(0, std::string(900000, 'x'));
    };
    ConnectResult silent = ConnectTo(endpoint.Where(), kConnectTimeoutMs);
    ASSERT_TRUE(silent.channel) << silent.reason;
    std::string reason;
    ASSERT_TRUE(silent.channel->SendAll(
        EncodeRequest(Request("status")) + EncodeRequest(Request("status")), reason));
    ServeUntil([&] { return !seen.empty(); });
    ASSERT_EQ(server.Connections(), 1u);
    EXPECT_GE(server.DueInMs(), 0);
    ServeUntil([&] { return server.Connections() == 0; });
    EXPECT_EQ(server.Connections(), 0u);
    EXPECT_EQ(seen.size(), 1u);
}

// A run of any length: the client sends it in parts, the handler sees one
// request with every line and every file's positions in order.
TEST_F(ControlServerTest, ARunLongerThanAPartArrivesWhole) {
    ControlRequest run = Request("run", {"scan.txt"});
    for (int k = 0; k < 7000; ++k)
        run.lines.push_back("# line " + std::to_string(k) + " of a long scan");
    run.lines.push_back("read a.txt");
    run.positions = {{1, 2, 3, 4}, {}, {-5}};
    ASSERT_GT(EncodeRequest(run).size(), 2 * kMaxRequestBytes);
    ControlCall call;
    std::atomic<bool> done{false};
    // The parts fill the connection faster than one thread could serve it.
    std::thread client([&] {
        call = CallEndpointAt(endpoint.Where(), run);
        done = true;
    });
    ServeUntil([&] { return done.load(); });
    client.join();
    ASSERT_EQ(call.result, ControlCall::Result::kAnswered) << call.reason;
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].method, "run");
    EXPECT_EQ(seen[0].params, run.params);
    EXPECT_EQ(seen[0].lines, run.lines);
    EXPECT_EQ(seen[0].positions, run.positions);
    // The connection takes the next request as usual.
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
}

// An endpoint whose server takes no more connections for now (a backlog
// full, every pipe instance taken) is busy, never absent: a client must not
// take it for no Steprig running and say "nothing moves".
TEST_F(ControlServerTest, AnEndpointTakingNoMoreConnectionsIsBusyNeverAbsent) {
    std::vector<std::unique_ptr<IClientChannel>> held;
    ConnectResult last;
    for (int k = 0; k < 1000; ++k) {
        last = ConnectTo(endpoint.Where(), 100);
        if (!last.channel)
            break;
        held.push_back(std::move(last.channel));
    }
    ASSERT_FALSE(last.channel) << "the endpoint took every connection";
    EXPECT_TRUE(last.busy) << last.reason;
    EXPECT_FALSE(last.absent) << last.reason;
    ControlCall failure;
    EXPECT_FALSE(ControlConnection::Open(endpoint.Where(), &failure));
    EXPECT_EQ(failure.result, ControlCall::Result::kBusy) << failure.reason;
}

// A server that takes the connection but says nothing: the client gives
// up after its silence limit instead of waiting for ever.
TEST_F(ControlServerTest, AServerThatNeverAnswersIsToldAfterTheSilenceLimit) {
    CallHooks hooks;
    hooks.silenceLimitMs = 300;
    const ControlCall call = CallEndpointAt(endpoint.Where(), Request("status"), hooks);
    EXPECT_EQ(call.result, ControlCall::Result::kFailed);
    EXPECT_EQ(call.reason, "The running Steprig does not answer.");
}

TEST_F(ControlServerTest, ALiveEndpointIsNotTakenOver) {
    ControlServer second{[](const ControlRequest&, const ServeContext&) { return Answer(0, ""); }};
    EXPECT_FALSE(second.OpenAt(endpoint.Where()));
    EXPECT_FALSE(second.Serving());
    EXPECT_NE(second.Reason().find("another Steprig already serves"), std::string::npos)
        << second.Reason();
    EXPECT_EQ(Call(Request("status")).result, ControlCall::Result::kAnswered);
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ControlServerTest, QuitFromInsideTheHandlerIsAnsweredThenServingEnds) {
    reply = [this](const ControlRequest& request, const ServeContext&) {
        if (request.method == "quit")
            server.Close();
        return Answer(0, "");
    };
    EXPECT_EQ(Call(Request("quit")).result, ControlCall::Result::kAnswered);
    EXPECT_FALSE(server.Serving());
    // Nothing serves now: the client learns it at once, and a new server
    // may take the endpoint.
    EXPECT_EQ(CallEndpointAt(endpoint.Where(), Request("status")).result,
              ControlCall::Result::kNoEndpoint);
    ControlServer next{[](const ControlRequest&, const ServeContext&) { return Answer(0, ""); }};
    EXPECT_TRUE(next.OpenAt(endpoint.Where())) << next.Reason();
}

} // namespace
} // namespace steprig
