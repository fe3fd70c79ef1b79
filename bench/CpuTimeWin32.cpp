/*
 * Sums this process's kernel and user time, taken from the system's process times.
 */
#include "CpuTime.h"

#include <windows.h>

namespace steprig::bench {

double CpuMs() {
    FILETIME created, exited, kernel, user;
    if (!GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user))
        return 0;
    auto ms = [](const FILETIME& t) {
        // FILETIME counts 100 ns units, so dividing by 10 000 gives milliseconds.
        return ((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e4;
    };
    return ms(kernel) + ms(user);
}

} // namespace steprig::bench
