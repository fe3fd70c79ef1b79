/*
 * Polling waits over a SimSession's byte log and state file. Each loop takes a deadline from NowMs
 * at entry, reads the log or state afresh, tests its condition, and sleeps 20 or 50 ms until the
 * deadline passes. WaitForLine and WaitQuiet also count the line as settled only when the
 * simulator's last sent byte is 0.
 */
#include "SimLog.h"

namespace steprig::e2e {

bool WaitForLine(const SimSession& sim, const std::string& folded, int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        const Bytes sent = sim.Sent();
        // Only a `folded` of two or more characters ending in '?' needs the last sent byte to be
        // 0. Any other pattern counts as answered at once.
        const bool answered = folded.size() < 2 || folded.compare(folded.size() - 1, 1, "?") != 0 ||
                              (!sent.empty() && sent.back() == 0);
        // The match is tested before the deadline, so a match seen on the last pass still returns
        // true.
        if (answered && FoldedHex(sim.Received()) == folded)
            return true;
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
}

bool WaitForTail(const SimSession& sim, const std::string& tail, int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    for (;;) {
        const std::string line = Hex(sim.Received());
        // An empty `tail` matches at once.
        if (line.size() >= tail.size() &&
            line.compare(line.size() - tail.size(), tail.size(), tail) == 0)
            return true;
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
}

bool WaitQuiet(const SimSession& sim, int timeoutMs) {
    constexpr double kQuietMs = 1000;
    const double end = NowMs() + timeoutMs;
    Bytes last = sim.Received();
    double since = NowMs();
    while (NowMs() < end) {
        SleepMs(50);
        const Bytes now = sim.Received();
        // Any change restarts the one-second quiet window.
        if (now != last) {
            last = now;
            since = NowMs();
            continue;
        }
        const Bytes sent = sim.Sent();
        if (NowMs() - since >= kQuietMs && (sent.empty() || sent.back() == 0))
            return true;
    }
    return false;
}

bool WaitForState(const SimSession& sim, const std::string& key, const std::string& value,
                  int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    // State() returns a copy, so operator[] on a missing key yields "" there and leaves the file
    // untouched.
    while (sim.State()[key] != value) {
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
    return true;
}

} // namespace steprig::e2e
