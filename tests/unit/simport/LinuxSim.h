// The Linux steprig-sim, started from a Windows test under wine: it serves
// a pseudo-terminal whose link is a COM port of the wine prefix, and keeps
// its byte log and state file in a folder of its own.
#pragma once

#include "WineHost.h"

#include <map>
#include <string>
#include <vector>

namespace steprig::test {

class CLinuxSim {
public:
    // Starts the simulator with --link, --log, --state, --quiet and `extra`;
    // throws when it does not come up.
    explicit CLinuxSim(const std::vector<std::string>& extra);
    ~CLinuxSim();
    CLinuxSim(const CLinuxSim&) = delete;
    CLinuxSim& operator=(const CLinuxSim&) = delete;

    int PortIndex() const { return m_com.PortIndex(); }
    // Ends the simulator (SIGTERM) and waits until its link is gone.
    void Stop();
    std::map<std::string, std::string> State() const;
    // Waits up to a second for the state to show `key` = `value`.
    bool AwaitState(const std::string& key, const std::string& value) const;
    // The bytes of one direction ("rx" or "tx") of the log, as "40" ...
    std::vector<std::string> LogBytes(const char* direction) const;

private:
    CComClaim m_com;
    std::string m_dir;
    bool m_running = false;
};

} // namespace steprig::test
