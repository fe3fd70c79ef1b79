/*
 * Runs the simulator as a child process whose link lies in a temporary folder. It polls the
 * child's output file until the first line appears, and only then maps port index 0 to that link.
 * The folder and the child live together in Process. The destructor stops the child with SIGTERM,
 * and Running needs both a completed start and a live child.
 */
#include "bench/SimProcess.h"

#include "ChildProcess.h"
#include "TempFolder.h"
#include "link/PortNames.h"

#include <csignal>
#include <cstdio>
#include <ctime>
#include <sstream>
#include <vector>

namespace steprig::bench {

namespace {

constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

} // namespace

struct SimProcess::Process {
    steprig::test::CTempFolder folder;
    steprig::test::CChildProcess child;
    bool serving = false;
};

SimProcess::SimProcess(const std::string& simPath, const std::string& extraArgs)
    : m_process(std::make_unique<Process>()) {
    // The link path is a file named COM1 inside the temporary folder.
    const std::string link = m_process->folder.Path("COM1");
    const std::string output = m_process->folder.Path("sim.out");
    std::vector<std::string> args = {simPath, "--link", link, "--quiet"};
    std::istringstream extra(extraArgs);
    for (std::string a; extra >> a;)
        args.push_back(a);
    if (m_process->folder.Root().empty() ||
        !m_process->child.Start(args, {}, {}, output, m_process->folder.Path("sim.err"))) {
        std::fprintf(stderr, "bench: %s did not start\n", simPath.c_str());
        return;
    }
    // The simulator prints its pty path once it serves.
    const double end = steprig::test::NowMs() + kStartTimeoutMs;
    // Polled every 10 ms for up to 5 s. A child that exits or runs out of time is killed, and
    // serving stays false.
    while (steprig::test::ReadBytes(output).find('\n') == std::string::npos) {
        if (steprig::test::NowMs() >= end || !m_process->child.Running()) {
            std::fprintf(stderr, "bench: %s did not start\n", simPath.c_str());
            m_process->child.Stop(SIGKILL, kStopTimeoutMs);
            return;
        }
        steprig::test::SleepMs(10);
    }
    m_process->serving = true;
    // Index 0 is mapped only after a completed start, which matches what PortIndex returns.
    steprig::SetPortDevice(0, link);
}

SimProcess::~SimProcess() {
    // Ended before its folder goes.
    m_process->child.Stop(SIGTERM, kStopTimeoutMs);
}

bool SimProcess::Running() const {
    return m_process->serving && m_process->child.Running();
}

int SimProcess::PortIndex() const {
    return 0;
}

double CpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

} // namespace steprig::bench
