// The four simulated motors. Each channel runs one step command at a time;
// a step command that arrives while its channel still moves waits in a queue
// and starts when the running one ends. Positions advance step by step as
// motor time passes.
#pragma once

#include "sim/SimWire.h"

#include <deque>

namespace steprig {

class SimMotors {
public:
    // Queues `steps` steps of `motor` (0 ... 3) in direction `direction`
    // (+1 or -1), each taking `msPerStep` ms of motor time.
    void Queue(int motor, int direction, int steps, int msPerStep);
    // Lets `ms` of motor time pass on both channels.
    void Advance(double ms);

    bool Moving(int channel) const { return !m_queue[channel].empty(); }
    // Motor time until the channel's queue is empty.
    double RemainingMs(int channel) const;
    int Position(int motor) const { return m_nPos[motor]; }
    // Puts a motor that stands still at `position`, as a start does.
    void Place(int motor, int position) { m_nPos[motor] = position; }

private:
    struct Segment {
        int nMotor;
        int nDirection;
        int nSteps;
        int nMsPerStep;
        double dElapsedMs;
        int nDone;
    };

    void AdvanceChannel(std::deque<Segment>& queue, double ms);

    std::deque<Segment> m_queue[kSimChannels];
    int m_nPos[kSimMotors] = {};
};

// Channel of a motor: #1 and #2 on A (0), #3 and #4 on B (1).
inline int SimChannelOf(int motor) {
    return motor / 2;
}

} // namespace steprig
