// Faults the simulator injects on request, to show how a client copes with
// a controller that misbehaves.
#pragma once

namespace steprig {

struct SimFaults {
    // Status queries get no answer at all.
    bool bNeverAnswer = false;
    // The first N status queries are answered busy (1) whatever the motors
    // do; -1 answers busy for ever.
    long nBusy = 0;
    // After N answered status queries no query is answered; -1 = no limit.
    long nStopAfter = -1;
    // A noisy line: every status answer comes after one stray random nonzero
    // byte, and every other command is followed by one.
    bool bGarbage = false;
    // A line that echoes: every byte received comes back before whatever
    // the controller sends in answer to it.
    bool bEcho = false;
};

} // namespace steprig
