// Steps as every layer counts them: the most one step command carries.
#pragma once

namespace steprig {

constexpr int kChunkSteps = 100;

} // namespace steprig
