// The controller protocol byte for byte, through the real port.
#include "LinkFixture.h"

#include <climits>

namespace steprig::test {
namespace {

// One SendMove case: the axis, signed step delta and speed passed in, the bytes the peer must
// receive written as hex text (empty meaning none at all), and the sleep lengths the fake clock
// must record, in order.
struct MoveCase {
    const char* name;
    int axis;
    int delta;
    int speed;
    const char* bytes;
    std::vector<int> sleeps;
};

// Lets gtest print a failing parameter by its case name instead of dumping the struct.
void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveBytesTest : public LinkFixture, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveBytesTest, SendsCommandsChunksAndWaits) {
    const MoveCase& c = GetParam();
    Connect();
    const int start = 1234;
    // The last two cases use axes 4 and -1, which must send nothing; for them the counter is
    // neither seeded nor checked, so no table slot outside the array is touched.
    const bool valid = c.axis >= 0 && c.axis < kActuators;
    if (valid)
        m_table.m_nPos[c.axis] = start;
    std::vector<int> positionAtSleep, queriesAtSleep;
    // Runs at every fake sleep and records the counter and the peer's query count at that moment,
    // so the order of counter update, sleeps and queries can be checked after the move.
    m_clock.m_onSleep = [&](int) {
        positionAtSleep.push_back(valid ? m_table.m_nPos[c.axis] : 0);
        queriesAtSleep.push_back(m_peer->Queries());
    };

    EXPECT_EQ(m_link.SendMove(c.axis, c.delta, c.speed), 1);

    const std::vector<unsigned char> expected = Bytes(c.bytes);
    // With no expected bytes the peer's whole settled stream must be empty; otherwise exactly as
    // many bytes as expected are taken and compared as hex.
    EXPECT_EQ(Hex(expected.empty() ? m_peer->Settled() : m_peer->Received(expected.size())),
              Hex(expected));
    EXPECT_EQ(m_clock.m_sleeps, c.sleeps);
    // In First250AtSpeed50, for example, the three sleeps must each see the counter at 1234 + 250
    // = 1484, with 0, 1 and 2 queries sent so far.
    for (size_t i = 0; i < queriesAtSleep.size(); ++i) {
        // Counter first; each chunk waits before its own first query.
        EXPECT_EQ(positionAtSleep[i], start + c.delta);
        EXPECT_EQ(queriesAtSleep[i], static_cast<int>(i));
    }
    if (valid) {
        EXPECT_EQ(m_table.m_nPos[c.axis], start + c.delta);
    }
    // Every case, including a zero delta or an invalid axis, must begin and end exactly one wait
    // and must leave the link connected.
    EXPECT_EQ(m_op.m_events, (std::vector<std::string>{"begin wait", "end wait"}));
    EXPECT_TRUE(m_link.IsConnected());
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, MoveBytesTest,
    ::testing::Values(
        MoveCase{"First250AtSpeed50", 0, 250, 50,
                 "40 6D 40 44 40 56 04  40 73 64 40 53  40 73 64 40 53  40 73 32 40 53",
                 {360, 360, 200}},
        MoveCase{"ThirdMinus5AtSpeed100", 2, -5, 100,
                 "C0 ED C0 E4 C0 D6 83  C0 F3 85 C0 D3", {15}},
        MoveCase{"SpeedZeroIsOne", 0, 1, 0, "40 6D 40 44 40 56 7E  40 73 01 40 53", {126}},
        MoveCase{"Speed150IsHundred", 0, 1, 150, "40 6D 40 44 40 56 03  40 73 01 40 53", {3}},
        MoveCase{"Second100OneFullChunk", 1, 100, 100,
                 "40 4D 40 44 40 56 03  40 73 64 40 53", {270}},
        MoveCase{"Second99OnlyRemainder", 1, 99, 100,
                 "40 4D 40 44 40 56 03  40 73 63 40 53", {297}},
        MoveCase{"Second200TwoFullChunks", 1, 200, 100,
                 "40 4D 40 44 40 56 03  40 73 64 40 53  40 73 64 40 53", {270, 270}},
        MoveCase{"SecondMinus250", 1, -250, 100,
                 "40 4D 40 64 40 56 03  40 73 64 40 53  40 73 64 40 53  40 73 32 40 53",
                 {270, 270, 150}},
        MoveCase{"Fourth150AtSpeed10", 3, 150, 10,
                 "C0 CD C0 C4 C0 D6 8E  C0 F3 E4 C0 D3  C0 F3 B2 C0 D3", {1260, 700}},
        MoveCase{"ZeroDeltaSendsNoStep", 3, 0, 100, "C0 CD C0 C4 C0 D6 83", {}},
        MoveCase{"AxisBeyondFourSendsNothing", 4, 10, 100, "", {}},
        MoveCase{"NegativeAxisSendsNothing", -1, 10, 100, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

struct PollCase {
    const char* name;
    std::vector<int> answers;
    int queries;
};

void PrintTo(const PollCase& c, std::ostream* os) {
    *os << c.name;
}

class StatusPollTest : public LinkFixture, public ::testing::WithParamInterface<PollCase> {};

// Only 0 ends the poll; a busy answer between timeouts starts the count of
// unanswered queries afresh. A full chunk at the slowest speed leaves room
// for three timeouts within the time a chunk may stay busy.
TEST_P(StatusPollTest, QueriesUntilZero) {
    const PollCase& c = GetParam();
    // The peer gets c.answers as its script; the c.queries field says how many status queries the
    // link must send before it stops.
    Connect({c.answers, 0});
    m_clock.m_sliceStepMs = 200;

    // A 100-step move at speed 1 is the single full chunk at the slowest speed mentioned above, so
    // exactly one step command precedes the queries.
    EXPECT_EQ(m_link.SendMove(0, 100, 1), 1);

    std::string queries;
    // Each expected query adds the same two bytes: CountRestartsAfterAnAnswer expects five, one
    // for each of its five answers.
    for (int i = 0; i < c.queries; ++i)
        queries += " 40 53";
    const std::vector<unsigned char> expected = Bytes("40 6D 40 44 40 56 7E 40 73 64" + queries);
    EXPECT_EQ(Hex(m_peer->Settled()), Hex(expected));
    EXPECT_EQ(m_table.m_nPos[0], 100);
    EXPECT_TRUE(m_link.IsConnected());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, StatusPollTest,
    ::testing::Values(PollCase{"BusyThenDone", {3, 0}, 2}, PollCase{"AnswerFFIsBusy", {255, 0}, 2},
                      PollCase{"TwoUnansweredThenDone", {kSilent, kSilent, 0}, 3},
                      PollCase{"CountRestartsAfterAnAnswer", {kSilent, kSilent, 1, kSilent, 0}, 5}),
    [](const auto& info) { return std::string(info.param.name); });

// Limits at the ends of the int range plus a backlash overshoot carry the
// counter past them; it stops at the end instead of wrapping round.
TEST_F(LinkFixture, CounterStopsAtTheEndsOfTheIntRange) {
    struct Case {
        int start, delta, end;
    };
    // In the first two cases start + delta would overflow int, and the counter must stop at
    // INT_MAX or INT_MIN; the third moves inward from INT_MAX and must land exactly 20 below it.
    const Case cases[] = {
        {INT_MAX - 10, 50, INT_MAX},
        {INT_MIN + 5, -10, INT_MIN},
        {INT_MAX, -20, INT_MAX - 20},
    };
    Connect();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.delta);
        // Each case seeds the counter afresh, so no case depends on where the previous one ended.
        m_table.m_nPos[0] = c.start;
        EXPECT_EQ(m_link.SendMove(0, c.delta, 100), 1);
        EXPECT_EQ(m_table.m_nPos[0], c.end);
    }
    EXPECT_TRUE(m_link.IsConnected());
}

// A second OpenController on a connected link still returns true but sends no greeting and does
// not open the port again.
TEST_F(LinkFixture, ConnectGreetsBothChannelsOnce) {
    m_peer = std::make_unique<RecordingPeer>();
    EXPECT_TRUE(m_link.OpenController(m_peer->PortIndex()));
    EXPECT_TRUE(m_link.OpenController(m_peer->PortIndex()));
    EXPECT_EQ(Hex(m_peer->Settled()), "40 52 C0 D2");
    EXPECT_TRUE(m_link.m_bConnected);
    EXPECT_EQ(m_port.m_bOpen, 1);
    EXPECT_TRUE(m_op.m_events.empty());
}

// A second CloseController still returns 0, but the goodbye bytes appear only once and the port
// stays closed.
TEST_F(LinkFixture, DisconnectSaysGoodbyeOnceAndClosesPort) {
    Connect();
    EXPECT_EQ(m_link.CloseController(), 0);
    EXPECT_EQ(m_link.CloseController(), 0);
    EXPECT_EQ(Hex(m_peer->Settled()), "40 72 C0 F2");
    EXPECT_FALSE(m_link.m_bConnected);
    EXPECT_EQ(m_port.m_bOpen, 0);
}

TEST_F(LinkFixture, PortThatDoesNotOpenIsReported) {
    // The first index that cannot open; the link must report failure through the operator with one
    // message and stay disconnected.
    EXPECT_FALSE(m_link.OpenController(UnopenablePortIndexes().front()));
    EXPECT_FALSE(m_link.IsConnected());
    // The usual advice, then the device and why it did not open.
    ASSERT_EQ(m_op.m_events.size(), 1u);
    const std::string& message = m_op.m_events[0];
    // rfind with a start position of 0 can only match at the very beginning, so this is a prefix
    // test.
    EXPECT_EQ(message.rfind("message: Can't connect to device.\nCheck power, cable and port "
                            "selection\n",
                            0),
              0u)
        << message;
    // 17 is the length of ": no such device.", so the message's tail must be exactly that reason.
    EXPECT_EQ(message.substr(message.size() - 17), ": no such device.") << message;
}

// Without Connect, SendMove returns 0 and leaves the counter, the operator and the clock
// untouched.
TEST_F(LinkFixture, MoveWhileNotConnectedDoesNothing) {
    m_table.m_nPos[1] = 42;
    EXPECT_EQ(m_link.SendMove(1, 100, 50), 0);
    EXPECT_EQ(m_table.m_nPos[1], 42);
    EXPECT_TRUE(m_op.m_events.empty());
    EXPECT_TRUE(m_clock.m_sleeps.empty());
}

} // namespace
} // namespace steprig::test
