// What a request of the rig came to: how it ended and why, where the
// actuators stand after it, the targets as the rule clamped them, and what
// the operator was told meanwhile. Every front end reads its answer from
// this one value, and the exit code of a script is mapped from it here.
#pragma once

#include "core/ExitCodes.h"
#include "model/ActuatorTable.h"

#include <string>
#include <vector>

namespace steprig {

enum class MoveEnd {
    // Every actuator the request addresses stands at its target.
    Done,
    // A stop ended it after the chunk in flight.
    Stopped,
    // The controller stopped answering; the link is closed.
    GaveUp,
    // A record could not be written; nothing further was sent. `reached`
    // tells whether the actuators stand at their targets all the same.
    NotRecorded,
    // Nothing was sent; `refusal` says why.
    Refused,
};

enum class Refusal {
    None,
    // The positions are in doubt and were not accepted.
    InDoubt,
    // The positions cannot be recorded and moving unrecorded was not chosen.
    CannotRecord,
    NotConnected,
    // A target lies beyond a limit and the caller asked not to clamp it.
    BeyondLimit,
    // The position file cannot be read as the request needs it.
    BadFile,
    // The operator answered No.
    Declined,
};

struct MoveResult {
    MoveEnd end = MoveEnd::Done;
    Refusal refusal = Refusal::None;
    // Why it did not end Done, one line each; empty for Done.
    std::vector<std::string> why;
    // The counters after the request.
    int positions[kActuators] = {};
    // Where the request drives each actuator, after clamping; an actuator it
    // does not address keeps its position.
    int targets[kActuators] = {};
    // A target was cut to a limit; `cuts` says which, one line each.
    bool clamped = false;
    std::vector<std::string> cuts;
    // Every actuator addressed stands at its target (also after a record
    // failed at the end).
    bool reached = false;
    // The messages the operator was given while the request ran, as given.
    std::vector<std::string> messages;
};

// The word a script's answer gives for the end: "done", "stopped",
// "gave up", "not recorded", "refused".
const char* EndWord(MoveEnd end);

// The exit code of a script's request that came to `r`.
int ExitCodeOf(const MoveResult& r);

} // namespace steprig
