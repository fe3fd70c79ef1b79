// A line that delivers a stray byte with every status answer, as noise, a
// glitching adapter or an echoing controller do. Whatever the link reads, no
// step command may go out while the controller still reports busy: each one
// after the first follows a query that was answered 0.
#include "LinkFixture.h"

namespace steprig::test {
namespace {

constexpr int kStray = 0x55;

struct StrayCase {
    const char* name;
    bool strayAfter;
    int result;       // of SendMove
    int stepCommands; // that reached the peer
    int expectedPos;  // the counter afterwards
    bool connected;
};

void PrintTo(const StrayCase& c, std::ostream* os) {
    *os << c.name;
}

class StrayByteTest : public LinkFixture, public ::testing::WithParamInterface<StrayCase> {};

TEST_P(StrayByteTest, NoStepCommandOnAStaleAnswer) {
    const StrayCase& c = GetParam();
    PeerScript script;
    script.busyAfterStep = 2;
    script.stray = kStray;
    script.strayAfter = c.strayAfter;
    Connect(script);
    m_clock.m_sliceStepMs = 50;

    // Five chunks of 100 steps at 3 ms a step.
    EXPECT_EQ(m_link.SendMove(0, 500, 100), c.result);

    const std::vector<int> before = m_peer->AnswersBeforeSteps();
    ASSERT_EQ(static_cast<int>(before.size()), c.stepCommands);
    EXPECT_EQ(before.front(), kNoQueryYet);
    for (size_t i = 1; i < before.size(); ++i)
        EXPECT_EQ(before[i], 0) << "step command " << i + 1 << " went out on a stale answer";
    EXPECT_EQ(m_table.m_nPos[0], c.expectedPos);
    EXPECT_EQ(m_link.IsConnected(), c.connected);
    const std::vector<std::string> quiet{"begin wait", "end wait"};
    const std::vector<std::string> gaveUp{"begin wait", "end wait", "connection lost",
                                          std::string("message: ") + kNoAnswerText};
    EXPECT_EQ(PortFolded(m_op.m_events), c.connected ? quiet : gaveUp);
}

INSTANTIATE_TEST_SUITE_P(Cases, StrayByteTest,
                         ::testing::Values(
                             // The stray byte comes first: the answer is the last byte of what
                             // arrives right after the query, so the 0 is seen and the move ends.
                             StrayCase{"BeforeEachAnswer", false, 1, 5, 500, true},
                             // The stray byte follows the answer at once: it is the last byte, so
                             // the chunk never reads as finished. The link gives up rather than
                             // send a chunk on what might be a busy answer behind noise.
                             StrayCase{"RightAfterEachAnswer", true, 0, 1, 100, false}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::test
