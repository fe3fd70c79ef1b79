// Timing whole program runs for the benchmarks of steprig-cmd: one run from
// exec to exit, the wall clock, and the median of several.
#pragma once

#include "ChildProcess.h"

#include <string>
#include <vector>

namespace steprig::bench {

double WallMs();
double Median(std::vector<double> v);

// Runs `argv` in `folder` with `env`, its stderr in `errPath`, and returns
// the wall time from exec to exit; -1 when it did not start or did not exit
// with 0, whose stderr is then printed behind `who`.
double TimeRun(const std::vector<std::string>& argv, const test::EnvChanges& env,
               const std::string& folder, const std::string& errPath, const char* who);

} // namespace steprig::bench
