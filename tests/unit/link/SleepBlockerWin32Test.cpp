// Windows' own blocker sets the thread's lasting execution state for the move
// and clears it afterwards.
#include "link/SleepBlocker.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace steprig::test {
namespace {

// The current state: a call without ES_CONTINUOUS changes no lasting state
// and returns the one before it.
EXECUTION_STATE CurrentState() {
    return SetThreadExecutionState(ES_SYSTEM_REQUIRED);
}

TEST(SleepBlockerWin32, HoldAndReleasePair) {
    ISleepBlocker* blocker = PlatformSleepBlocker();
    ASSERT_NE(blocker, nullptr);
    const EXECUTION_STATE held = ES_CONTINUOUS | ES_SYSTEM_REQUIRED;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        {
            const CSleepHold awake(blocker);
            EXPECT_EQ(CurrentState() & held, held);
        }
        EXPECT_EQ(CurrentState() & ES_SYSTEM_REQUIRED, 0u);
    }
}

} // namespace
} // namespace steprig::test
