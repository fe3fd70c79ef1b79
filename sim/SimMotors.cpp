#include "sim/SimMotors.h"

#include <cmath>

namespace steprig {

void CSimMotors::Queue(int motor, int direction, int steps, int msPerStep) {
    if (msPerStep <= 0) {
        m_nPos[motor] += direction * steps;
        return;
    }
    m_queue[SimChannelOf(motor)].push_back({motor, direction, steps, msPerStep, 0.0, 0});
}

void CSimMotors::Advance(double ms) {
    for (std::deque<SSegment>& queue : m_queue)
        AdvanceChannel(queue, ms);
}

void CSimMotors::AdvanceChannel(std::deque<SSegment>& queue, double ms) {
    while (ms > 0 && !queue.empty()) {
        SSegment& segment = queue.front();
        const double total = static_cast<double>(segment.nSteps) * segment.nMsPerStep;
        const double left = total - segment.dElapsedMs;
        if (ms >= left) {
            m_nPos[segment.nMotor] += segment.nDirection * (segment.nSteps - segment.nDone);
            ms -= left;
            queue.pop_front();
            continue;
        }
        segment.dElapsedMs += ms;
        const int done = static_cast<int>(std::floor(segment.dElapsedMs / segment.nMsPerStep));
        m_nPos[segment.nMotor] += segment.nDirection * (done - segment.nDone);
        segment.nDone = done;
        ms = 0;
    }
}

double CSimMotors::RemainingMs(int channel) const {
    double left = 0;
    for (const SSegment& segment : m_queue[channel])
        left += static_cast<double>(segment.nSteps) * segment.nMsPerStep - segment.dElapsedMs;
    return left;
}

} // namespace steprig
