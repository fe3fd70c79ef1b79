// Starts steprig-sim on a line of its own and stops it again, for the
// benchmarks that need a controller on the other end of the line. On Linux
// the simulator's link is a symlink mapped to a port index; a Windows build
// under wine starts the Linux simulator with its link at a COM port of the
// wine prefix.
#pragma once

#include <memory>
#include <string>

namespace steprig::bench {

class SimProcess {
public:
    // Starts the simulator with `extraArgs` (space separated) and waits until
    // it serves.
    SimProcess(const std::string& simPath, const std::string& extraArgs);
    ~SimProcess();
    SimProcess(const SimProcess&) = delete;
    SimProcess& operator=(const SimProcess&) = delete;

    bool Running() const;
    // The port index that opens the simulator's line.
    int PortIndex() const;

private:
    struct Process;
    std::unique_ptr<Process> m_process;
};

// Processor time of this process so far, in ms.
double CpuMs();

} // namespace steprig::bench
