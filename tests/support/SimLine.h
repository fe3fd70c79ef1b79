// steprig-sim serving a line that the real port opens by its index, for the
// tests and benchmarks that run the port and the controller link against it.
// On Linux the simulator's link is mapped to a port index; a Windows build
// under wine starts the Linux simulator with its link at a COM port of the
// wine prefix. Either way the start and the stop are bounded, and a
// simulator that does not end is killed.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace steprig::test {

class SimLine {
public:
    // Starts the simulator with its link, byte log and state file in a folder
    // of its own, --quiet, and `options`; waits (bounded) until it serves.
    explicit SimLine(const std::vector<std::string>& options = {});
    // Stops the simulator if it still runs.
    ~SimLine();
    SimLine(const SimLine&) = delete;
    SimLine& operator=(const SimLine&) = delete;

    // True once the simulator serves, until Stop().
    bool Running() const;
    // The port index that opens the simulator's line.
    int PortIndex() const;
    // Ends the simulator (SIGTERM, SIGKILL after a bound) and waits until
    // it has gone.
    void Stop();
    std::map<std::string, std::string> State() const;
    // Waits up to a second for the state to show `key` = `value`.
    bool AwaitState(const std::string& key, const std::string& value) const;
    // The bytes of one direction ("rx" or "tx") of the log, as "40" ...
    std::vector<std::string> LogBytes(const char* direction) const;

private:
    // The whole of the simulator's "log" or "state" file.
    std::string ReadFile(const char* name) const;

    struct Process;
    std::unique_ptr<Process> m_process;
};

} // namespace steprig::test
