#include "SimSession.h"

#include "ScratchFolder.h"
#include "sim/SimState.h"

#include <csignal>
#include <fstream>
#include <sstream>

namespace steprig::e2e {

namespace {

// The simulator makes its terminal at once; a loaded machine may still take
// a moment to run it.
constexpr int kStartTimeoutMs = 5000;
constexpr int kStopTimeoutMs = 5000;

} // namespace

bool SimSession::Start(const std::string& folder, const std::vector<std::string>& options) {
    m_link = folder + "/COM1";
    m_log = folder + "/sim.log";
    m_state = folder + "/sim.state";
    m_output = folder + "/sim.out";
    std::vector<std::string> argv = {STEPRIG_SIM_PATH, "--link", m_link, "--log", m_log,
                                     "--state",        m_state};
    argv.insert(argv.end(), options.begin(), options.end());
    if (!m_process.Start(argv, {}, folder, m_output))
        return false;
    const double end = NowMs() + kStartTimeoutMs;
    while (Output().find('\n') == std::string::npos) {
        if (NowMs() >= end || !m_process.Running())
            return false;
        SleepMs(10);
    }
    return true;
}

int SimSession::Stop() {
    return m_process.Stop(SIGTERM, kStopTimeoutMs);
}

std::map<std::string, std::string> SimSession::State() const {
    return ParseSimState(ReadFile(m_state));
}

std::string SimSession::Output() const {
    return ReadFile(m_output);
}

// Log lines read "12.345678 rx 40".
Bytes SimSession::LogBytes(const char* direction) const {
    Bytes bytes;
    std::istringstream in(ReadFile(m_log));
    std::string seconds, dir, hex;
    while (in >> seconds >> dir >> hex)
        if (dir == direction)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(hex, nullptr, 16)));
    return bytes;
}

} // namespace steprig::e2e
