// One steprig-sim process for one test, on the test support's simulator
// runner: its link, byte log and state file in the test's folder, stopped
// (or killed) when the test ends.
#pragma once

#include "SimRunner.h"
#include "SupportNames.h"
#include "WireLog.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace steprig::e2e {

using Bytes = test::WireBytes;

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
    // SIGTERM, then the exit status (bounded; -1 when it had to be killed or
    // ended by a signal).
    int Stop();
    bool Running();

    const std::string& Link() const;
    std::map<std::string, std::string> State() const;
    // The bytes of the log in one direction, in order.
    Bytes Received() const { return LogBytes("rx"); }
    Bytes Sent() const { return LogBytes("tx"); }
    // What the simulator printed (its terminal's path, errors, final state).
    std::string Output() const;

private:
    Bytes LogBytes(const char* direction) const;

    // Made by Start(), in the folder it is given.
    std::unique_ptr<test::SimRunner> m_runner;
};

} // namespace steprig::e2e
