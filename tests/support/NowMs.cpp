/*
 * Reads the steady clock in fractional milliseconds and blocks the calling thread for whole
 * milliseconds.
 */
#include "NowMs.h"

#include <chrono>
#include <thread>

namespace steprig::test {

double NowMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

void SleepMs(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

} // namespace steprig::test
