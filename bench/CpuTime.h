// The processor time a benchmark has used, for its share of a move's wall
// time.
#pragma once

namespace steprig::bench {

// Processor time of this process so far, in ms.
double CpuMs();

} // namespace steprig::bench
