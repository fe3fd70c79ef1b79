#include "cmd/Interrupt.h"

#include <atomic>
#include <csignal>
#include <initializer_list>

namespace steprig {

namespace {

std::atomic<bool> g_interrupted{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnSignal(int) {
    g_interrupted = true;
}

} // namespace

void CatchInterrupts() {
    struct sigaction sa = {};
    sa.sa_handler = &OnSignal;
    sigemptyset(&sa.sa_mask);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP})
        sigaction(sig, &sa, nullptr);
    // A reader that went away must not end the program before it disconnects.
    std::signal(SIGPIPE, SIG_IGN);
}

bool Interrupted() {
    return g_interrupted;
}

} // namespace steprig
