/*
 * Keeps motor positions and a queue of step segments per channel. Queue adds segments, and Advance
 * spends elapsed motor time on each channel's queue from the front. A channel's time runs through
 * its segments in order, so a later segment starts only when the one before it ends. Positions
 * move by whole steps as each step's time has fully passed.
 */
#include "sim/SimMotors.h"

#include <cmath>

namespace steprig {

void SimMotors::Queue(int motor, int direction, int steps, int msPerStep) {
    // A zero or negative step time is not queued: the motor jumps the whole distance at once and
    // its channel never reports moving.
    if (msPerStep <= 0) {
        m_nPos[motor] += direction * steps;
        return;
    }
    m_queue[SimChannelOf(motor)].push_back({motor, direction, steps, msPerStep, 0.0, 0});
}

void SimMotors::Advance(double ms) {
    for (std::deque<Segment>& queue : m_queue)
        AdvanceChannel(queue, ms);
}

void SimMotors::AdvanceChannel(std::deque<Segment>& queue, double ms) {
    while (ms > 0 && !queue.empty()) {
        Segment& segment = queue.front();
        // A segment needs nSteps × nMsPerStep ms in all; dElapsedMs is what it has already used.
        const double total = static_cast<double>(segment.nSteps) * segment.nMsPerStep;
        const double left = total - segment.dElapsedMs;
        if (ms >= left) {
            // A segment that finishes adds only its steps not yet counted (nSteps - nDone), and
            // the rest of `ms` carries on to the next segment.
            m_nPos[segment.nMotor] += segment.nDirection * (segment.nSteps - segment.nDone);
            ms -= left;
            queue.pop_front();
            continue;
        }
        segment.dElapsedMs += ms;
        // Partial progress counts whole steps only: 10 steps of 5 ms with 12 ms elapsed gives
        // floor(12 / 5) = 2, so the position moves by the difference from the steps counted
        // before.
        const int done = static_cast<int>(std::floor(segment.dElapsedMs / segment.nMsPerStep));
        m_nPos[segment.nMotor] += segment.nDirection * (done - segment.nDone);
        segment.nDone = done;
        ms = 0;
    }
}

double SimMotors::RemainingMs(int channel) const {
    double left = 0;
    for (const Segment& segment : m_queue[channel])
        left += static_cast<double>(segment.nSteps) * segment.nMsPerStep - segment.dElapsedMs;
    return left;
}

} // namespace steprig
