// The jog's plan: chunks short enough to end within the bound at every
// speed, no chunk after the release or a stop, never past a bound, and the
// backlash taken up as any move takes it up.
#include "motion/JogChunk.h"

#include "MotionFakes.h"
#include "link/Wire.h"
#include "motion/Motion.h"

#include <gtest/gtest.h>

namespace steprig::test {
namespace {

// Every speed: the chunk's run-on fits the bound, and one step more would
// not (or the chunk is the one step that speed 1 takes).
TEST(JogChunk, IsTheLongestThatEndsWithinTheBound) {
    for (int speed = kMinSpeed; speed <= kMaxSpeed; ++speed) {
        const int k = SpeedCode(speed);
        const int n = JogChunkSteps(speed);
        EXPECT_LE(JogRunOnMs(speed), kJogEndMs) << "speed " << speed;
        EXPECT_TRUE(n == 1 || JogRunOnMs(speed) + k > kJogEndMs) << "speed " << speed;
    }
    EXPECT_EQ(JogChunkSteps(1), 1);
    EXPECT_EQ(JogChunkSteps(10), 14);
    EXPECT_EQ(JogChunkSteps(100), 66);
}

struct JogCase {
    const char* name;
    int speed;
    int backlash;
    int start;
    int direction;
    int hi;           // the upper bound; the lower one is -1000
    int releaseAfter; // SendMove calls before the release; -1: held on
    int stopAt;       // the call during which a stop is asked for; 0: none
    std::vector<int> sent;
    int end;
    bool atBound;
};

void PrintTo(const JogCase& c, std::ostream* os) {
    *os << c.name;
}

class JogPlanTest : public ::testing::TestWithParam<JogCase> {};

TEST_P(JogPlanTest, SendsChunksWhileHeld) {
    const JogCase& c = GetParam();
    CActuatorTable table;
    table.m_nBacklash[0] = c.backlash;
    table.m_nPos[0] = c.start;
    RecordingSender link(table);
    link.stopAt = c.stopAt;
    CMotion motion(table, link);
    JogHold hold;
    hold.Press();
    link.afterSend = [&](int calls) {
        if (calls == c.releaseAfter)
            hold.Release();
    };

    const JogEnd end = motion.Jog(0, c.direction, c.speed, hold, -1000, c.hi);

    std::vector<Move> expected;
    for (int d : c.sent)
        expected.push_back({0, d, c.speed});
    EXPECT_EQ(link.moves, expected);
    EXPECT_EQ(table.m_nPos[0], c.end);
    EXPECT_EQ(end.atBound, c.atBound);
    EXPECT_EQ(end.how, c.stopAt ? RequestEnd::Stopped : RequestEnd::Done);
}

INSTANTIATE_TEST_SUITE_P(
    Table, JogPlanTest,
    ::testing::Values(
        JogCase{"speed1OneStepAChunk", 1, 0, 0, 1, 1000, 3, 0, {1, 1, 1}, 3, false},
        JogCase{"speed10Down", 10, 0, 0, -1, 1000, 2, 0, {-14, -14}, -28, false},
        JogCase{
            "upTowardBacklashTakesItUp", 100, 20, 0, 1, 1000, 2, 0, {66, 66, 20, -20}, 132, false},
        JogCase{"downAwayFromBacklash", 100, 20, 0, -1, 1000, 1, 0, {-66}, -66, false},
        JogCase{"downTowardNegativeBacklash", 100, -5, 0, -1, 1000, 1, 0, {-66, -5, 5}, -66, false},
        JogCase{"heldIntoTheBound", 100, 20, 0, 1, 150, -1, 0, {66, 66, 18, 20, -20}, 150, true},
        JogCase{"startingAtTheBound", 100, 0, 150, 1, 150, -1, 0, {}, 150, true},
        JogCase{"startingBeyondTheBound", 100, 0, 200, 1, 150, -1, 0, {}, 200, true},
        JogCase{"stopEndsItWithoutTakeUp", 100, 20, 0, 1, 1000, -1, 2, {66, 66}, 132, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(JogPlan, ReleasedBeforeItBeginsSendsNothing) {
    CActuatorTable table;
    RecordingSender link(table);
    CMotion motion(table, link);
    JogHold hold;

    const JogEnd end = motion.Jog(0, 1, 100, hold, -1000, 1000);

    EXPECT_TRUE(link.moves.empty());
    EXPECT_EQ(end.how, RequestEnd::Done);
    EXPECT_FALSE(end.atBound);
}

} // namespace
} // namespace steprig::test
