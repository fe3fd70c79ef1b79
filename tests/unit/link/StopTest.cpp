// A stop asked for while a move runs: the chunk in flight finishes, nothing
// after it goes out, the counter keeps the steps sent and the link stays
// connected, through the real port in fake time.
#include "LinkFixture.h"
#include "motion/Motion.h"

#include <string>

namespace steprig::test {
namespace {

constexpr int kSpeed = 100; // speed code 3

// `n` times the bytes of one chunk and its status poll answered at once.
std::string Chunks(int n, const std::string& chunk) {
    std::string s;
    for (int i = 0; i < n; ++i)
        s += " " + chunk;
    return s;
}

class StopFixture : public LinkFixture {
protected:
    void SetUp() override {
        m_table.DeriveLimits();
        for (int i = 0; i < kActuators; ++i)
            m_table.m_nHome[i] = 0;
    }

    // Asks for the stop during the wait of chunk `n` (from 1) of the request.
    void StopDuringChunk(int n) {
        m_clock.m_onSleep = [this, n](int) {
            if (static_cast<int>(m_clock.m_sleeps.size()) == n)
                m_link.RequestStop();
        };
    }

    CMotion m_motion{m_table, m_link};
};

struct ChunkStopCase {
    const char* name;
    int axis;
    int delta;         // with a backlash of 20 the way delta points, the first
    int stopAt;        // part is 1000 steps: ten chunks, then a return part of 20
    const char* head;  // select, direction, speed
    const char* chunk; // a full step command and its status query
};

void PrintTo(const ChunkStopCase& c, std::ostream* os) {
    *os << c.name;
}

class ChunkStopTest : public StopFixture, public ::testing::WithParamInterface<ChunkStopCase> {};

TEST_P(ChunkStopTest, SendsNoFurtherChunkNorReturnPart) {
    const ChunkStopCase& c = GetParam();
    Connect();
    m_table.m_nBacklash[c.axis] = c.delta > 0 ? 20 : -20;
    StopDuringChunk(c.stopAt);

    m_motion.Go({c.axis, 1, 0.0, c.delta, 1, kSpeed});

    const int sign = c.delta > 0 ? 1 : -1;
    const std::string expected = c.head + Chunks(c.stopAt, c.chunk);
    EXPECT_EQ(Hex(m_peer->Settled()), Hex(Bytes(expected)));
    EXPECT_EQ(m_table.m_nPos[c.axis], sign * 100 * c.stopAt);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_EQ(m_port.m_bOpen, 1);
    EXPECT_EQ(m_op.m_events, (std::vector<std::string>{"begin wait", "end wait"}));
    // The window follows every finished chunk.
    std::vector<std::pair<int, int>> progress;
    for (int i = 1; i <= c.stopAt; ++i)
        progress.push_back({c.axis, sign * 100 * i});
    EXPECT_EQ(m_op.m_progress, progress);

    // The next request moves again.
    m_peer->Forget();
    m_clock.m_onSleep = nullptr;
    m_table.m_nBacklash[c.axis] = 0;
    m_motion.Go({c.axis, 1, 0.0, sign * 100, 1, kSpeed});
    const std::vector<unsigned char> again = Bytes(c.head + Chunks(1, c.chunk));
    EXPECT_EQ(Hex(m_peer->Received(again.size())), Hex(again));
    EXPECT_EQ(m_table.m_nPos[c.axis], sign * 100 * (c.stopAt + 1));
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Cases, ChunkStopTest,
    ::testing::Values(
        ChunkStopCase{"FirstChunk", 0, 980, 1, "40 6D 40 44 40 56 03", "40 73 64 40 53"},
        ChunkStopCase{"FifthChunk", 0, 980, 5, "40 6D 40 44 40 56 03", "40 73 64 40 53"},
        // The last chunk of the part: all of it went out, the return not.
        ChunkStopCase{"LastChunk", 0, 980, 10, "40 6D 40 44 40 56 03", "40 73 64 40 53"},
        ChunkStopCase{"DownwardOnChannelB", 3, -980, 3, "C0 CD C0 E4 C0 D6 83", "C0 F3 E4 C0 D3"}),
    [](const auto& info) { return std::string(info.param.name); });
// clang-format on

// Actuators #1 to #4 at 300 go home; a stop during #2's second chunk leaves
// #3 and #4 unaddressed.
TEST_F(StopFixture, StopInHomeReturnMovesNoLaterActuator) {
    Connect();
    for (int i = 0; i < kActuators; ++i)
        m_table.m_nPos[i] = 300;
    StopDuringChunk(5);

    m_motion.HomeReturn(kSpeed);

    const std::string expected = "40 6D 40 64 40 56 03" + Chunks(3, "40 73 64 40 53") +
                                 " 40 4D 40 64 40 56 03" + Chunks(2, "40 73 64 40 53");
    EXPECT_EQ(Hex(m_peer->Settled()), Hex(Bytes(expected)));
    EXPECT_EQ(m_table.m_nPos[0], 0);
    EXPECT_EQ(m_table.m_nPos[1], 100);
    EXPECT_EQ(m_table.m_nPos[2], 300);
    EXPECT_EQ(m_table.m_nPos[3], 300);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_EQ(m_op.m_events,
              (std::vector<std::string>{"begin wait", "end wait", "begin wait", "end wait"}));
}

// A stop asked for before the move's first step command: no step goes out
// and the counter stays where it was.
TEST_F(StopFixture, StopBeforeTheFirstChunkSendsNoStep) {
    Connect();
    m_table.m_nPos[1] = 40;
    m_link.RequestStop();
    EXPECT_EQ(m_link.SendMove(1, 250, kSpeed), 1);
    EXPECT_EQ(Hex(m_peer->Settled()), "40 4D 40 44 40 56 03");
    EXPECT_EQ(m_table.m_nPos[1], 40);
    EXPECT_TRUE(m_link.IsConnected());
    EXPECT_TRUE(m_op.m_progress.empty());
}

} // namespace
} // namespace steprig::test
