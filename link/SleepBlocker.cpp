/*
 * Keeps one installed blocker in a function-local static; the default is that blocker when set,
 * otherwise the platform's own.
 */
#include "link/SleepBlocker.h"

namespace steprig {

namespace {

ISleepBlocker*& Installed() {
    static ISleepBlocker* blocker = nullptr;
    return blocker;
}

} // namespace

ISleepBlocker* DefaultSleepBlocker() {
    return Installed() ? Installed() : PlatformSleepBlocker();
}

void InstallSleepBlocker(ISleepBlocker* blocker) {
    Installed() = blocker;
}

} // namespace steprig
