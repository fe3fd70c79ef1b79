// Faults the simulator injects on request, to show how a client copes with
// a controller that misbehaves.
#pragma once

namespace steprig {

struct SSimFaults {
    // Status queries get no answer at all.
    bool bNeverAnswer = false;
    // The first N status queries are answered busy (1) whatever the motors
    // do; -1 answers busy for ever.
    long nBusy = 0;
    // After N answered status queries no query is answered; -1 = no limit.
    long nStopAfter = -1;
    // Status answers are random nonzero bytes, and every other command is
    // followed by one unsolicited random nonzero byte.
    bool bGarbage = false;
};

} // namespace steprig
