/*
 * Reads the monotonic steady clock as fractional milliseconds, the time base for the simulator's
 * pacing.
 */
#include "sim/SimTiming.h"

#include <chrono>

namespace steprig {

double SimNowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace steprig
