// The small pieces under the port: deadlines.
#include "FakeClock.h"
#include "link/Deadline.h"

#include <gtest/gtest.h>

namespace steprig::test {
namespace {

TEST(DeadlineTest, RemainingAndSliceFollowTheClock) {
    struct Case {
        double lengthMs;
        double passedMs;
        double remaining;
        int slice;
        bool expired;
    };
    // Take 92.5 ms passed of 100: 7.5 ms remain, and the slice rounds this up to 8. With the full
    // 100 ms left the slice is kClockSliceMs, and a zero length has expired at once.
    const Case cases[] = {
        {100, 0, 100, kClockSliceMs, false},
        {100, 92.5, 7.5, 8, false},
        {100, 100, 0, 0, true},
        {100, 250, 0, 0, true},
        {0, 0, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.lengthMs << " ms, " << c.passedMs << " passed");
        FakeClock clock;
        // The clock starts at 1000 rather than 0, so remaining time is measured from the
        // deadline's creation, not from zero.
        clock.m_nowMs = 1000;
        const CDeadline deadline(clock, c.lengthMs);
        clock.m_nowMs += c.passedMs;
        EXPECT_DOUBLE_EQ(deadline.RemainingMs(), c.remaining);
        EXPECT_EQ(deadline.SliceMs(), c.slice);
        EXPECT_EQ(deadline.Expired(), c.expired);
    }
}

// A negative length makes the deadline unbounded: even at 1e12 ms it has not expired, and it still
// hands out full kClockSliceMs slices.
TEST(DeadlineTest, NegativeLengthNeverExpires) {
    FakeClock clock;
    const CDeadline deadline(clock, -1);
    clock.m_nowMs = 1e12;
    EXPECT_TRUE(deadline.Unbounded());
    EXPECT_FALSE(deadline.Expired());
    EXPECT_EQ(deadline.SliceMs(), kClockSliceMs);
}

} // namespace
} // namespace steprig::test
