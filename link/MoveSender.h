// The part of the controller link that motion planning uses, so that the
// planning rule can be tested with a recording link.
#pragma once

#include "link/JogHold.h"

namespace steprig {

class IMoveSender {
public:
    virtual ~IMoveSender() = default;
    virtual bool IsConnected() const = 0;
    // Transmits one move of one actuator and advances its position counter.
    // Returns 1 when transmitted, 0 when not connected (or given up).
    virtual int SendMove(int axis, int delta, int speed) = 0;
    // True once the operator asked the request that runs to stop: no further
    // chunk, part or actuator goes out.
    virtual bool StopRequested() const = 0;
    // Forgets a stop asked for earlier; called as each request begins.
    virtual void ClearStop() = 0;
    // True once a record of the request failed: it ended there as a stop
    // ends it, though no one asked for a stop.
    virtual bool RecordFailed() const { return false; }
    // While `hold` is set, no step command goes out once it is released; the
    // chunk in flight runs out. nullptr: moves go out whole again.
    virtual void EndOnRelease(const JogHold* hold) { (void)hold; }
};

} // namespace steprig
