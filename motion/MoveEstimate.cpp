#include "motion/MoveEstimate.h"

#include "link/Wire.h"
#include "model/SaturatingInt.h"

#include <algorithm>

namespace steprig {

namespace {

using wire::kByteMs;
// The answer's gap the link waits after a 0 before it believes it.
constexpr double kAnswerGapMs = 0.6;
constexpr int kCommandBytes = 2;
constexpr int kArgumentBytes = wire::kStepCommandBytes;
// A status query out and its answer back.
constexpr double kQueryMs = (kCommandBytes + 1) * kByteMs;

// One chunk from its step command to the query that finds it done. A motor
// that runs past the fixed wait is found done, on average, half a query
// after it stops.
double ChunkMs(int steps, int waitMs, int k) {
    const double motor = static_cast<double>(steps) * k;
    const double late = motor > waitMs ? kQueryMs / 2 : 0;
    return kArgumentBytes * kByteMs + std::max<double>(waitMs, motor) + late + kQueryMs +
           kAnswerGapMs;
}

} // namespace

double SendMoveMs(int delta, int speed) {
    const int k = SpeedCode(speed);
    double ms = (kCommandBytes * 2 + kArgumentBytes) * kByteMs;
    const unsigned magnitude =
        delta < 0 ? 0u - static_cast<unsigned>(delta) : static_cast<unsigned>(delta);
    const unsigned full = magnitude / kChunkSteps;
    const int rest = static_cast<int>(magnitude % kChunkSteps);
    ms += full * ChunkMs(kChunkSteps, wire::FullChunkWaitMs(k), k);
    if (rest > 0)
        ms += ChunkMs(rest, wire::RemainderWaitMs(rest, k), k);
    return ms;
}

int EstimatingSender::SendMove(int axis, int delta, int speed) {
    if (axis < 0 || axis >= kActuators)
        return 1;
    m_table.m_nPos[axis] = SaturateToInt(static_cast<long long>(m_table.m_nPos[axis]) + delta);
    m_ms += SendMoveMs(delta, speed);
    return 1;
}

} // namespace steprig
