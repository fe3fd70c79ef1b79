// What the link and the motion rule tell a position record: each chunk before
// its step command goes out and after the controller reports it finished,
// the counters as kept after a stop or a give-up, and where each request
// begins and ends. Without a recorder attached nothing is told.
#pragma once

#include "model/ActuatorTable.h"

namespace steprig {

enum class RequestEnd { Done, Stopped, GaveUp };

class IPositionRecorder {
public:
    virtual ~IPositionRecorder() = default;
    // Actuator `axis` is about to be sent the chunk from `from` to `to`.
    virtual void ChunkInFlight(int axis, int from, int to) = 0;
    // The chunk's status poll ended with 0: actuator `axis` stands at `position`.
    virtual void ChunkDone(int axis, int position) = 0;
    // After a stop or a give-up: the four counters as the link keeps them.
    virtual void CountersKept(const int positions[kActuators]) = 0;
    // A request ("GO", "Reset", "Read", "EXIT") begins and ends.
    virtual void RequestBegins(const char* /*name*/) {}
    virtual void RequestEnds(RequestEnd /*how*/) {}
};

} // namespace steprig
