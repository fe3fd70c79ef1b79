/*
 * Runs the simulator through SimRunner and maps its link to port index 0 while it runs. Stop sends
 * SIGTERM and clears the mapping, and the destructor calls Stop.
 */
#include "SimLine.h"

#include "SimRunner.h"
#include "link/PortNames.h"

#include <csignal>

namespace steprig::test {

namespace {

// The port index the simulator's link is mapped to.
constexpr int kPortIndex = 0;

} // namespace

struct SimLine::Process {
    SimRunner runner;
    bool running = false;
};

SimLine::SimLine(const std::vector<std::string>& options) : m_process(std::make_unique<Process>()) {
    std::vector<std::string> args = {"--quiet"};
    args.insert(args.end(), options.begin(), options.end());
    // If the start fails, no mapping is made, Running() stays false and Stop does nothing.
    m_process->running = m_process->runner.Start(args);
    if (m_process->running)
        SetPortDevice(kPortIndex, m_process->runner.Link());
}

SimLine::~SimLine() {
    Stop();
}

bool SimLine::Running() const {
    return m_process->running;
}

int SimLine::PortIndex() const {
    return kPortIndex;
}

void SimLine::Stop() {
    if (!m_process->running)
        return;
    // Cleared first, so a second Stop, such as the one from the destructor, returns at once.
    m_process->running = false;
    m_process->runner.Stop(SIGTERM);
    SetPortDevice(kPortIndex, "");
}

std::string SimLine::ReadFile(const char* name) const {
    // The files sit in the runner's folder as sim.log and sim.state.
    return ReadBytes(m_process->runner.Dir() + "/sim." + name);
}

} // namespace steprig::test
