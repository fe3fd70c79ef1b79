// Windows keeps itself awake for a thread that says it needs the system: the
// execution state lasts (ES_CONTINUOUS) until the same thread clears it.
#include "link/SleepBlocker.h"

#include <windows.h>

namespace steprig {

namespace {

class CExecutionStateBlocker : public ISleepBlocker {
public:
    void Hold() override { (void)SetThreadExecutionState(ES_CONTINUOUS | ES_SYSTEM_REQUIRED); }
    void Release() override { (void)SetThreadExecutionState(ES_CONTINUOUS); }
};

} // namespace

ISleepBlocker* PlatformSleepBlocker() {
    static CExecutionStateBlocker blocker;
    return &blocker;
}

} // namespace steprig
