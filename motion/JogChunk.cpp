#include "motion/JogChunk.h"

#include "link/Wire.h"

#include <algorithm>

namespace steprig {

namespace {

// The step command still on the line when the hold is released.
constexpr double kStepCommandMs = wire::kStepCommandBytes * wire::kByteMs;

} // namespace

int JogChunkSteps(int speed) {
    const int k = SpeedCode(speed);
    return std::max(1, static_cast<int>((kJogEndMs - kStepCommandMs) / k));
}

double JogRunOnMs(int speed) {
    return kStepCommandMs + static_cast<double>(JogChunkSteps(speed)) * SpeedCode(speed);
}

} // namespace steprig
