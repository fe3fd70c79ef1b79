// Time for tests and benchmarks: the monotonic clock, never the wall clock,
// so that a clock step cannot stretch or cut a deadline.
#pragma once

namespace steprig::test {

// Milliseconds on the monotonic clock.
double NowMs();
void SleepMs(int ms);

} // namespace steprig::test
