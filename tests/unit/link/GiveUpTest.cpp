// A move against a controller that stops answering or a line that dies: the
// link gives up, keeps the steps it sent and disconnects.
#include "LinkFixture.h"

namespace steprig::test {
namespace {

struct GiveUpCase {
    const char* name;
    PeerScript script;
    int axis, delta, speed, start;
    int expectedPos;
    const char* bytes; // exactly these ...
    bool thenQueries;  // ... or these followed by status queries only
    double sliceStepMs;
    int holdAtSleep;     // this sleep (1-based) lasts until the peer hung up
    double minMs, maxMs; // fake time the move takes
};

void PrintTo(const GiveUpCase& c, std::ostream* os) {
    *os << c.name;
}

class GiveUpTest : public LinkFixture, public ::testing::WithParamInterface<GiveUpCase> {};

TEST_P(GiveUpTest, StopsKeepsSentStepsAndDisconnects) {
    const GiveUpCase& c = GetParam();
    Connect(c.script);
    m_table.m_nPos[c.axis] = c.start;
    m_clock.m_sliceStepMs = c.sliceStepMs;
    m_clock.m_onSleep = [&](int) {
        if (static_cast<int>(m_clock.m_sleeps.size()) == c.holdAtSleep) {
            ASSERT_TRUE(m_peer->WaitHungUp());
        }
    };
    const double start = m_clock.NowMs();

    EXPECT_EQ(m_link.SendMove(c.axis, c.delta, c.speed), 0);

    const double took = m_clock.NowMs() - start;
    EXPECT_GE(took, c.minMs);
    EXPECT_LE(took, c.maxMs);
    EXPECT_EQ(m_table.m_nPos[c.axis], c.expectedPos);
    EXPECT_FALSE(m_link.m_bConnected);
    EXPECT_EQ(m_port.m_bOpen, 0);
    EXPECT_EQ(PortFolded(m_op.m_events),
              (std::vector<std::string>{"begin wait", "end wait", "connection lost",
                                        std::string("message: ") + kNoAnswerText}));

    const std::vector<unsigned char> got = m_peer->Settled();
    const std::vector<unsigned char> head = Bytes(c.bytes);
    ASSERT_GE(got.size(), head.size());
    EXPECT_EQ(Hex({got.begin(), got.begin() + static_cast<long>(head.size())}), Hex(head));
    const std::vector<unsigned char> tail(got.begin() + static_cast<long>(head.size()), got.end());
    if (c.thenQueries) {
        EXPECT_GE(tail.size(), 4u);
        const unsigned char address = head.front();
        const unsigned char status = address == 0x40 ? 0x53 : 0xD3;
        for (size_t i = 0; i < tail.size(); ++i)
            ASSERT_EQ(tail[i], i % 2 == 0 ? address : status) << "at " << i;
    } else {
        EXPECT_EQ(Hex(tail), "");
    }

    // Disconnected: the next move sends nothing.
    EXPECT_EQ(m_link.SendMove(c.axis, c.delta, c.speed), 0);
    EXPECT_EQ(m_table.m_nPos[c.axis], c.expectedPos);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, GiveUpTest,
    ::testing::Values(
        // Three unanswered queries; the chunk in flight counts.
        GiveUpCase{"NoAnswer", {{}, kSilent}, 0, 250, 50, 0, 100,
                   "40 6D 40 44 40 56 04  40 73 64 40 53 40 53 40 53", false,
                   1000, 0, 9360, 12000},
        GiveUpCase{"NoAnswerDownwardOnChannelB", {{}, kSilent}, 3, -250, 100, 1000, 900,
                   "C0 CD C0 E4 C0 D6 83  C0 F3 E4 C0 D3 C0 D3 C0 D3", false,
                   1000, 0, 9270, 12000},
        // The line dies while the second chunk's query waits for its answer.
        GiveUpCase{"HangUpMidMove", {{0}, 0, 2}, 0, 250, 50, -30, 170,
                   "40 6D 40 44 40 56 04  40 73 64 40 53  40 73 64 40 53", false,
                   100, 0, 720, 2500},
        // Busy 10 s past the chunk's 100 x 3 ms of motor time.
        GiveUpCase{"BusyForEver", {{}, 1}, 1, 150, 100, 0, 100,
                   "40 4D 40 44 40 56 03  40 73 64", true,
                   10, 0, 10300, 11000},
        // The line dies during the second chunk's wait: its query cannot be
        // written.
        GiveUpCase{"WriteFails", {{0}, 0, 0, 2}, 2, 250, 50, 0, 200,
                   "C0 ED C0 C4 C0 D6 84  C0 F3 E4 C0 D3  C0 F3 E4", false,
                   100, 2, 720, 2500}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace steprig::test
