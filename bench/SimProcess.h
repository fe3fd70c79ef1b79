// Starts steprig-sim on a symlink of its own and stops it again, for the
// benchmarks that need a controller on the other end of the line.
#pragma once

#include <string>
#include <sys/types.h>

namespace bench {

class SimProcess {
public:
    // Starts the simulator with `extraArgs` (space separated) and waits until
    // it has printed its pty path.
    SimProcess(const std::string& simPath, const std::string& link, const std::string& extraArgs);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Running() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

} // namespace bench
