// Reading the bytes a controller received, with a decoder of the tests' own
// (independent of the link's and the simulator's tables).
#pragma once

#include "SimSession.h"

#include <string>

namespace steprig::e2e {

// The bytes as "40 52 C0 D2 ...", every run of status queries of a channel
// folded into one "A?" or "B?", since their number depends on timing.
std::string FoldedHex(const Bytes& received);

// What the step commands in the bytes asked of each motor.
struct SentSteps {
    int steps[4] = {}; // signed: the direction command before them counts
    int commands = 0;  // step commands, all motors
};
SentSteps StepsSent(const Bytes& received);

// Waits until FoldedHex of the received bytes is `folded` and the last
// status query, if any, has been answered 0: the line is then quiet.
bool WaitForLine(const SimSession& sim, const std::string& folded, int timeoutMs);

// Waits until the received bytes, as Hex, end in `tail`.
bool WaitForTail(const SimSession& sim, const std::string& tail, int timeoutMs);

// The earlier name, for code written against it.
using SStepsSent = SentSteps;

} // namespace steprig::e2e
