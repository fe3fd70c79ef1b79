/*
 * Times whole child runs: a monotonic clock in milliseconds, the median of a set of samples, and
 * one child process timed from its start to its exit.
 */
#include "CallTime.h"

#include "TempFolder.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

namespace steprig::bench {

namespace {

// Long enough for a run of many moves.
constexpr int kRunTimeoutMs = 600000;

} // namespace

double WallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    // The upper median: for four samples it takes the third after sorting. The vector must not be
    // empty.
    return v[v.size() / 2];
}

double TimeRun(const std::vector<std::string>& argv, const test::EnvChanges& env,
               const std::string& folder, const std::string& errPath, const char* who) {
    test::ChildProcess p;
    // The clock starts before the child is started, so the measured time includes process
    // start-up.
    const double begin = WallMs();
    if (!p.Start(argv, env, folder, "", errPath))
        return -1;
    const int status = p.Wait(kRunTimeoutMs);
    const double took = WallMs() - begin;
    if (status == 0)
        return took;
    std::fprintf(stderr, "%s: exit %d: %s", who, status, test::ReadBytes(errPath).c_str());
    return -1;
}

} // namespace steprig::bench
