#include "motion/MoveEstimate.h"

#include "link/Wire.h"

#include <gtest/gtest.h>

namespace steprig::test {
namespace {

// The motor's own time is the floor; the line adds its bytes, a few
// milliseconds a chunk at most.
TEST(MoveEstimate, AMoveTakesItsMotorTimeAndLittleMore) {
    for (const int speed : {1, 10, 50, 100})
        for (const int steps : {100, 250, 1000, 9999}) {
            const double motor = static_cast<double>(steps) * SpeedCode(speed);
            const double ms = SendMoveMs(steps, speed);
            EXPECT_GT(ms, motor) << steps << " at " << speed;
            const int chunks = (steps + kChunkSteps - 1) / kChunkSteps;
            EXPECT_LT(ms, motor + 2.0 + 2.5 * chunks) << steps << " at " << speed;
            EXPECT_DOUBLE_EQ(SendMoveMs(-steps, speed), ms);
        }
    // A move of nothing still sends select, direction and speed.
    EXPECT_GT(SendMoveMs(0, 50), 0.0);
    EXPECT_LT(SendMoveMs(0, 50), 2.0);
}

// The estimate runs the motion rule: clamped to the limits, sample limits
// included, and split for backlash, as the move will be.
TEST(MoveEstimate, FollowsLimitsAndBacklash) {
    CActuatorTable table; // limits ±10000 on each actuator
    SampleLimits none;
    const GoRequest far{0, 1, 0, 20000, 1, 50};
    MoveEstimate clamped(table, none);
    clamped.Motion().Go(far);
    EXPECT_DOUBLE_EQ(clamped.Seconds(), SendMoveMs(10000, 50) / 1000);
    EXPECT_EQ(clamped.Table().m_nPos[0], 10000);

    SampleLimits narrow;
    narrow.set[0] = true;
    narrow.lo[0] = -50;
    narrow.hi[0] = 300;
    MoveEstimate sample(table, narrow);
    sample.Motion().Go(far);
    EXPECT_DOUBLE_EQ(sample.Seconds(), SendMoveMs(300, 50) / 1000);

    table.m_nBacklash[0] = 20;
    MoveEstimate split(table, none);
    split.Motion().Go({0, 1, 0, 100, 1, 50});
    EXPECT_DOUBLE_EQ(split.Seconds(), (SendMoveMs(120, 50) + SendMoveMs(-20, 50)) / 1000);
    // Requests one after the other start where the last ended: GO to
    // where it stands sends nothing.
    const double before = split.Seconds();
    split.Motion().Go({0, 1, 0, 100, 0, 50});
    EXPECT_DOUBLE_EQ(split.Seconds(), before);
}

} // namespace
} // namespace steprig::test
