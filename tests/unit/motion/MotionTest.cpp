/*
 * Drives CMotion through RecordingSender, which records every move and advances the table's
 * counters as it sends. MoveAxis is checked for clamping to ±10000 and for splitting a move into
 * an overshoot part and a return part for backlash. Go is checked for its step and unit,
 * incremental and absolute rules, and HomeReturn and PositionSet for addressing actuators in
 * order. ClampTargets is checked on its own, and so are sample limits and PositionSetInOrder. A
 * give-up by the link or a stop ends the rest of a request, and the next request starts afresh.
 */
#include "motion/Motion.h"

#include "MotionFakes.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace steprig::test {
namespace {

// Passed unchanged to each move, so every expected Move carries it.
constexpr int kSpeed = 40;

// Members are initialized in declaration order, so the table exists before link and motion take
// references to it.
struct MotionFixture : ::testing::Test {
    CActuatorTable table;
    RecordingSender link{table};
    CMotion motion{table, link};
};

// ---- MoveAxis: limits ±10000 on actuator #1 -------------------------------

struct MoveCase {
    const char* name;
    // The sign picks the direction that is split: 20 splits upward moves as {120, -20} for +100,
    // and -20 splits downward ones.
    int backlash;
    int start;
    int delta;
    // The deltas expected at SendMove, in order.
    std::vector<int> sent;
    // The counter after the move, as the sender advanced it.
    int end;
};

void PrintTo(const MoveCase& c, std::ostream* os) {
    *os << c.name;
}

class MoveAxisTest : public ::testing::TestWithParam<MoveCase> {};

TEST_P(MoveAxisTest, SendsPartsAndEndsAtClampedPosition) {
    const MoveCase& c = GetParam();
    CActuatorTable table;
    table.m_nBacklash[0] = c.backlash;
    table.m_nPos[0] = c.start;
    RecordingSender link(table);
    CMotion motion(table, link);

    // MoveAxis returns 0 in each of these cases.
    EXPECT_EQ(motion.MoveAxis(0, c.delta, kSpeed), 0);

    std::vector<Move> expected;
    for (int d : c.sent)
        expected.push_back({0, d, kSpeed});
    EXPECT_EQ(link.moves, expected);
    EXPECT_EQ(table.m_nPos[0], c.end);
}

// Traced cases: overshootPassesLimit starts at 9990, asks for 50, is clamped to 10, and sends
// 10+20=30 then -20, so the overshoot passes the limit on the way to 10000. A clamped or zero
// delta is still sent as 0 and is never split. INT_MAX from 9000 clamps to 1000 without
// overflowing.
INSTANTIATE_TEST_SUITE_P(
    Table, MoveAxisTest,
    ::testing::Values(MoveCase{"straight", 0, 0, 100, {100}, 100},
                      MoveCase{"straightDown", 0, 0, -100, {-100}, -100},
                      MoveCase{"clampUpper", 0, 0, 20000, {10000}, 10000},
                      MoveCase{"clampLower", 0, 0, -20000, {-10000}, -10000},
                      MoveCase{"atUpperStillAddressed", 0, 10000, 5, {0}, 10000},
                      MoveCase{"zeroDelta", 0, 0, 0, {0}, 0},
                      MoveCase{"backlashUpSplits", 20, 0, 100, {120, -20}, 100},
                      MoveCase{"backlashDownStraight", 20, 0, -100, {-100}, -100},
                      MoveCase{"overshootPassesLimit", 20, 9990, 50, {30, -20}, 10000},
                      MoveCase{"backlashAtLimitStraight", 20, 10000, 5, {0}, 10000},
                      MoveCase{"negBacklashDownSplits", -20, 0, -100, {-120, 20}, -100},
                      MoveCase{"negBacklashUpStraight", -20, 0, 100, {100}, 100},
                      MoveCase{"negOvershootPassesLimit", -20, -9990, -50, {-30, 20}, -10000},
                      MoveCase{"noOverflowUp", 0, 9000, INT_MAX, {1000}, 10000},
                      MoveCase{"noOverflowDown", 20, -9000, INT_MIN, {-1000}, -10000}),
    [](const ::testing::TestParamInfo<MoveCase>& info) { return info.param.name; });

// Not one of the four requests sends anything, not even a zero move, while the link reports itself
// disconnected.
TEST_F(MotionFixture, NothingWhileNotConnected) {
    link.connected = false;
    motion.MoveAxis(0, 100, kSpeed);
    motion.Go({0, 1, 0.0, 100, 1, kSpeed});
    motion.HomeReturn(kSpeed);
    const int targets[kActuators] = {1, 2, 3, 4};
    motion.PositionSet(targets, kSpeed);
    EXPECT_TRUE(link.moves.empty());
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(table.m_nPos[i], 0);
}

// The sender records calls even after dropping the connection, so the lone 120 shows the -20
// return part was never attempted.
TEST_F(MotionFixture, GiveUpOnFirstBacklashPartSkipsReturnPart) {
    table.m_nBacklash[0] = 20;
    link.giveUpAt = 1;
    motion.MoveAxis(0, 100, kSpeed);
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 120, kSpeed}}));
}

// ---- GO rule --------------------------------------------------------------

struct GoCase {
    const char* name;
    int start;
    // Read by position as the cases use it: actuator, 1 for steps or 0 for units, the value in
    // units, the value in steps, 1 for incremental or 0 for absolute, and speed.
    GoRequest request;
    std::vector<int> sent;
};

void PrintTo(const GoCase& c, std::ostream* os) {
    *os << c.name;
}

class GoTest : public ::testing::TestWithParam<GoCase> {};

TEST_P(GoTest, SendsDelta) {
    const GoCase& c = GetParam();
    CActuatorTable table;
    const int a = c.request.actuator;
    table.m_nPos[a] = c.start;
    RecordingSender link(table);
    CMotion motion(table, link);

    motion.Go(c.request);

    std::vector<Move> expected;
    for (int d : c.sent)
        expected.push_back({a, d, c.request.speed});
    EXPECT_EQ(link.moves, expected);
}

// Go sends nothing when the requested change is zero: an incremental 0, an absolute target where
// the actuator already stands, or units below one step. A nonzero request clamped to zero still
// sends 0. Units truncate toward zero at the default scale, so -3.5 gives -3 and 5.9 gives 5. An
// absolute INT_MAX from -10000 clamps to 10000, a move of 20000.
INSTANTIATE_TEST_SUITE_P(
    Table, GoTest,
    ::testing::Values(GoCase{"incrementalSteps", 0, {0, 1, 0.0, 100, 1, 7}, {100}},
                      GoCase{"incrementalStepsClamped", 0, {0, 1, 0.0, 20000, 1, 7}, {10000}},
                      GoCase{"incrementalAtLimit", 10000, {0, 1, 0.0, 5, 1, 7}, {0}},
                      GoCase{"incrementalZeroSendsNothing", 50, {2, 1, 0.0, 0, 1, 7}, {}},
                      GoCase{"absoluteSteps", 200, {1, 1, 0.0, 500, 0, 9}, {300}},
                      GoCase{"absoluteAtTargetSendsNothing", 0, {0, 1, 0.0, 0, 0, 7}, {}},
                      GoCase{"absoluteUnitsTruncates", 0, {0, 0, -3.5, 999, 0, 7}, {-3}},
                      GoCase{"incrementalUnits", 10, {3, 0, 5.9, 999, 1, 7}, {5}},
                      GoCase{"unitsBelowOneStepSendsNothing", 0, {0, 0, -0.7, 0, 1, 7}, {}},
                      GoCase{"absoluteNoOverflow", -10000, {0, 1, 0.0, INT_MAX, 0, 7}, {20000}}),
    [](const ::testing::TestParamInfo<GoCase>& info) { return info.param.name; });

TEST_F(MotionFixture, GoUnitsUseTheActuatorScale) {
    // -25 ... 25 over 50000 steps: 1000 steps per unit.
    table.m_dMin[2] = -25;
    table.m_dMax[2] = 25;
    table.m_nRange[2] = 50000;
    // Called after the three fields are set and before any request uses them.
    table.DeriveLimits();
    motion.Go({2, 0, 1.5, 0, 1, kSpeed});
    // Absolute -0.5 units is -500 steps; from 1500 that is a move of -2000.
    motion.Go({2, 0, -0.5, 0, 0, kSpeed});
    EXPECT_EQ(link.moves, (std::vector<Move>{{2, 1500, kSpeed}, {2, -2000, kSpeed}}));
    EXPECT_EQ(table.m_nPos[2], -500);
}

// ---- Home return and position set -----------------------------------------

TEST_F(MotionFixture, HomeReturnAddressesEachActuatorInOrder) {
    // Actuator 1 already stands at home and still gets a zero move; the others move to m_nHome in
    // index order.
    const int start[kActuators] = {100, 0, -50, 0};
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = start[i];
    table.m_nHome[3] = 30;
    motion.HomeReturn(kSpeed);
    EXPECT_EQ(
        link.moves,
        (std::vector<Move>{{0, -100, kSpeed}, {1, 0, kSpeed}, {2, 50, kSpeed}, {3, 30, kSpeed}}));
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(table.m_nPos[i], table.m_nHome[i]);
}

// 25000 clamps to 10000, and actuator 1 already at 500 gets 0. Actuator 2 has backlash -10 and a
// target of -10001, clamped to -10000; that downward move is split into -10010 then +10.
TEST_F(MotionFixture, PositionSetClampsAndMovesInOrder) {
    table.m_nPos[1] = 500;
    table.m_nBacklash[2] = -10;
    const int targets[kActuators] = {25000, 500, -10001, -7};
    motion.PositionSet(targets, kSpeed);
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 10000, kSpeed},
                                             {1, 0, kSpeed},
                                             {2, -10010, kSpeed},
                                             {2, 10, kSpeed},
                                             {3, -7, kSpeed}}));
    EXPECT_EQ(table.m_nPos[0], 10000);
    EXPECT_EQ(table.m_nPos[2], -10000);
}

// The first `count` targets only: the other actuators are not addressed, and
// one that stands beyond its limit stays there.
TEST_F(MotionFixture, PositionSetOfTheFirstTargetsOnly) {
    table.m_nPos[2] = 12000;
    int targets[kActuators] = {25000, 3, 12000, 12000};
    // With a count of 2, only targets 0 and 1 are clamped; 12000 beyond the limit survives in
    // slots 2 and 3.
    motion.ClampTargets(targets, 2);
    EXPECT_EQ(targets[0], 10000);
    EXPECT_EQ(targets[2], 12000);
    EXPECT_EQ(targets[3], 12000);
    motion.PositionSet(targets, kSpeed, 2);
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 10000, kSpeed}, {1, 3, kSpeed}}));
    EXPECT_EQ(table.m_nPos[2], 12000);
}

TEST_F(MotionFixture, ClampTargetsUpperFirstThenLower) {
    // Crossed limits show the order: the lower limit wins.
    table.m_nMaxStep[0] = -5;
    table.m_nMinStep[0] = 5;
    // INT_MAX and INT_MIN clamp to the table limits without overflow; 100 drops to -5 at the upper
    // limit and is then raised to 5 at the lower one.
    int t[kActuators] = {100, INT_MAX, INT_MIN, 9999};
    motion.ClampTargets(t);
    EXPECT_EQ(t[0], 5);
    EXPECT_EQ(t[1], 10000);
    EXPECT_EQ(t[2], -10000);
    EXPECT_EQ(t[3], 9999);
}

// A link that gives up in the middle, or a stop, ends the rest of the
// request.
struct EndCase {
    const char* name;
    bool positionSet;
    bool stop; // a stop asked for instead of the link giving up
    // The SendMove call, counted from 1, at which the link gives up or a stop is asked for.
    int endAt;
    // Zero backlash gives one move per actuator, so this also counts the actuators addressed.
    int movesMade;
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class RequestEndTest : public MotionFixture, public ::testing::WithParamInterface<EndCase> {};

TEST_P(RequestEndTest, NoFurtherActuatorMoves) {
    const EndCase& c = GetParam();
    // Distinct start positions, 100, 200, 300 and 400, show that each actuator after the end keeps
    // its own.
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = 100 * (i + 1);
    (c.stop ? link.stopAt : link.giveUpAt) = c.endAt;
    if (c.positionSet) {
        const int targets[kActuators] = {0, 0, 0, 0};
        motion.PositionSet(targets, kSpeed);
    } else {
        motion.HomeReturn(kSpeed);
    }
    // ASSERT, because the loop below starts at movesMade and would check the wrong actuators if
    // the count differed.
    ASSERT_EQ(static_cast<int>(link.moves.size()), c.movesMade);
    for (int i = c.movesMade; i < kActuators; ++i)
        EXPECT_EQ(table.m_nPos[i], 100 * (i + 1)) << "actuator " << i;
}

INSTANTIATE_TEST_SUITE_P(Table, RequestEndTest,
                         ::testing::Values(EndCase{"giveUpHomeFirst", false, false, 1, 1},
                                           EndCase{"giveUpHomeSecond", false, false, 2, 2},
                                           EndCase{"giveUpHomeThird", false, false, 3, 3},
                                           EndCase{"giveUpSetSecond", true, false, 2, 2},
                                           EndCase{"stopHomeFirst", false, true, 1, 1},
                                           EndCase{"stopHomeThird", false, true, 3, 3},
                                           EndCase{"stopSetSecond", true, true, 2, 2}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                             return info.param.name;
                         });

// A stop during the overshoot part skips the return part, as a give-up does.
TEST_F(MotionFixture, StopOnFirstBacklashPartSkipsReturnPart) {
    table.m_nBacklash[0] = 20;
    link.stopAt = 1;
    motion.Go({0, 1, 0.0, 100, 1, kSpeed});
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 120, kSpeed}}));
}

// A stop belongs to the request it was asked for in; the next one runs whole.
TEST_F(MotionFixture, EachRequestForgetsAnEarlierStop) {
    table.m_nBacklash[0] = 20;
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = 10;
    const int targets[kActuators] = {0, 0, 0, 0};
    // Actuator 0 stands at 10 with backlash 20, so Go's +100 splits into two moves, while
    // HomeReturn and PositionSet to 0 move it down unsplit, one move for each of four actuators.
    const struct {
        const char* name;
        std::function<void()> request;
        size_t moves;
    } requests[] = {
        {"Go",
         [&] {
             motion.Go({0, 1, 0.0, 100, 1, kSpeed});
         },
         2},
        {"HomeReturn", [&] { motion.HomeReturn(kSpeed); }, 4},
        {"PositionSet", [&] { motion.PositionSet(targets, kSpeed); }, 4},
    };
    for (const auto& r : requests) {
        SCOPED_TRACE(r.name);
        link.moves.clear();
        // Set before each request; the full move counts show each request clears it before
        // starting.
        link.stop = true;
        r.request();
        EXPECT_EQ(link.moves.size(), r.moves);
    }
}

// ---- sample limits and a named position's order ---------------------------

// Sample limits narrow every request as the table's limits do.
TEST_F(MotionFixture, SampleLimitsClampEveryRequest) {
    SampleLimits s;
    s.set[0] = true;
    s.lo[0] = -100;
    s.hi[0] = 200;
    motion.SetSampleLimits(s);
    motion.Go({0, 1, 0, 5000, 1, kSpeed});
    const int targets[kActuators] = {-9000, 0, 0, 9000};
    motion.PositionSet(targets, kSpeed);
    // Go's +5000 stops at the sample limit 200, and target -9000 becomes -100, a move of -300.
    // Actuator 3 has no sample limit, so 9000 stays within the table limits.
    EXPECT_EQ(link.moves, (std::vector<Move>{{0, 200, kSpeed},
                                             {0, -300, kSpeed},
                                             {1, 0, kSpeed},
                                             {2, 0, kSpeed},
                                             {3, 9000, kSpeed}}));
}

TEST_F(MotionFixture, PositionSetInOrderDrivesTheGivenActuatorFirst) {
    const int targets[kActuators] = {10, 20, 30, 40};
    // Actuator indices, in the order they are driven.
    const int order[kActuators] = {2, 0, 1, 3};
    motion.PositionSetInOrder(targets, kSpeed, order);
    EXPECT_EQ(link.moves, (std::vector<Move>{
                              {2, 30, kSpeed}, {0, 10, kSpeed}, {1, 20, kSpeed}, {3, 40, kSpeed}}));
}

} // namespace
} // namespace steprig::test
