// What the link and the motion rule tell a position record: each chunk before
// its step command goes out and after the controller reports it finished,
// the counters as kept after a stop, and where each request begins and ends.
// A give-up is told nothing: the chunk in flight stays recorded as such.
// Without a recorder attached nothing is told.
#pragma once

#include "model/ActuatorTable.h"

namespace steprig {

// NotRecorded: a record failed and the request ended there; Unrecorded: the
// last record failed after every actuator had reached its target.
enum class RequestEnd { Done, Stopped, GaveUp, NotRecorded, Unrecorded };

class IPositionRecorder {
public:
    virtual ~IPositionRecorder() = default;
    // Actuator `axis` is about to be sent the chunk from `from` to `to`.
    // False when it could not be recorded: the step command must not go out,
    // and the move ends there as a stop ends it.
    virtual bool ChunkInFlight(int axis, int from, int to) = 0;
    // The move's last chunk's status poll ended with 0: actuator `axis`
    // stands at `position`. Told only for the last chunk of a move, since the
    // next chunk's ChunkInFlight carries the same position. False when it
    // could not be recorded: the move ends there.
    virtual bool ChunkDone(int axis, int position) = 0;
    // After a stop: the four counters as the link keeps them.
    virtual void CountersKept(const int positions[kActuators]) = 0;
    // A request ("GO", "Reset", "Read", "EXIT") begins and ends.
    virtual void RequestBegins(const char* /*name*/) {}
    virtual void RequestEnds(RequestEnd /*how*/) {}
};

} // namespace steprig
