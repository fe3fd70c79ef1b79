// Reading the bytes a controller received with the test support's own wire
// decoder, and waiting for the line to show what a test expects.
#pragma once

#include "SimSession.h"
#include "WireLog.h"

#include <string>

namespace steprig::e2e {

using test::FoldedHex;
using test::SentSteps;
using test::StepsSent;

// Waits until FoldedHex of the received bytes is `folded` and the last
// status query, if any, has been answered 0: the line is then quiet.
bool WaitForLine(const SimSession& sim, const std::string& folded, int timeoutMs);

// Waits until no byte has arrived for a second and the last status query, if
// any, has been answered 0: whatever moved has ended.
bool WaitQuiet(const SimSession& sim, int timeoutMs);

// Waits until the received bytes, as Hex, end in `tail`.
bool WaitForTail(const SimSession& sim, const std::string& tail, int timeoutMs);

// Waits until the simulator's state file gives `key` the value `value`. The
// file is rewritten after each command the simulator has read, which may be
// a moment after the program that sent it has ended.
bool WaitForState(const SimSession& sim, const std::string& key, const std::string& value,
                  int timeoutMs);

} // namespace steprig::e2e
