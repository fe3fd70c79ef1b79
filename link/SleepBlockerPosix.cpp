// POSIX has no toolkit-free way to keep the system awake: the login manager's
// inhibitor lives on the system bus, which a front end with a bus client
// installs.
#include "link/SleepBlocker.h"

namespace steprig {

ISleepBlocker* PlatformSleepBlocker() {
    return nullptr;
}

} // namespace steprig
