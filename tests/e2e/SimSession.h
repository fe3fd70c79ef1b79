// One steprig-sim process for one test: its link, byte log and state file in
// the test's folder, stopped (or killed) when the test ends.
#pragma once

#include "SupportNames.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace steprig::e2e {

using Bytes = std::vector<std::uint8_t>;

class SimSession {
public:
    SimSession() = default;
    // Stops the simulator, so that it removes its link.
    ~SimSession() { Stop(); }
    SimSession(const SimSession&) = delete;
    SimSession& operator=(const SimSession&) = delete;

    // Starts the simulator with the link, log and state below `folder` plus
    // `options`, and waits until it has printed its terminal's path.
    bool Start(const std::string& folder, const std::vector<std::string>& options = {});
    // SIGTERM, then the exit status (bounded; -1 when it had to be killed).
    int Stop();
    bool Running() { return m_process.Running(); }

    const std::string& Link() const { return m_link; }
    std::map<std::string, std::string> State() const;
    // The bytes of the log in one direction, in order.
    Bytes Received() const { return LogBytes("rx"); }
    Bytes Sent() const { return LogBytes("tx"); }
    // What the simulator printed (its terminal's path, errors, final state).
    std::string Output() const;

private:
    Bytes LogBytes(const char* direction) const;

    ChildProcess m_process;
    std::string m_link, m_log, m_state, m_output;
};

// The earlier name, for code written against it.
using CSimSession = SimSession;

} // namespace steprig::e2e
