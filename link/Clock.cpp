/*
 * Gives the program a clock on std::chrono::steady_clock. SleepMs sleeps in slices of at most
 * kClockSliceMs until its deadline.
 */
#include "link/Clock.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace steprig {

double CSteadyClock::NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void CSteadyClock::SleepMs(int ms) {
    const double end = NowMs() + ms;
    for (;;) {
        const double left = end - NowMs();
        if (left <= 0)
            break;
        // Each slice reads the clock again, so an early wake is made up. A wait of zero or less
        // returns at once.
        const double slice = std::min<double>(left, kClockSliceMs);
        std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(slice));
    }
}

CSteadyClock& RealClock() {
    static CSteadyClock clock;
    return clock;
}

} // namespace steprig
