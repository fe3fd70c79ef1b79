/*
 * Runs the Linux steprig-sim from a Windows test process and links it to the COM port held in
 * m_com. The constructor clears a per-port directory, starts a shell that writes its pid and execs
 * the simulator under a 300 s timeout, then waits up to 10 s for the link to appear. Stop sends
 * SIGTERM to that pid and waits for the link to go away. State, AwaitState and LogBytes read the
 * state and log files through DosPath.
 */
#include "LinuxSim.h"

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace steprig::test {

namespace {

// Limit in ms for the link to appear at start and to vanish at stop.
constexpr unsigned kStartMs = 10000;

std::string ReadUnixFile(const std::string& unixPath) {
    // Binary mode keeps line endings as the simulator wrote them.
    std::ifstream in(std::filesystem::path(DosPath(unixPath)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

CLinuxSim::CLinuxSim(const std::vector<std::string>& extra)
    : m_dir(WinePrefixPath() + "/steprig-sim-com" + std::to_string(m_com.Number())) {
    std::error_code error;
    // Errors are ignored; files from an earlier run are cleared before the new one starts.
    std::filesystem::remove_all(DosPath(m_dir), error);
    std::filesystem::create_directory(DosPath(m_dir), error);
    // The shell notes the pid that Stop() signals; timeout ends a simulator
    // whose test died before it could.
    std::string command = "/bin/sh -c \"echo $$ >" + m_dir + "/pid; exec /usr/bin/timeout 300 " +
                          STEPRIG_LINUX_SIM + " --link " + m_com.LinkPath() + " --log " + m_dir +
                          "/log --state " + m_dir + "/state --quiet";
    for (const std::string& option : extra)
        command += " " + option;
    // Stdout is discarded, since only the log and state files are read.
    command += " >/dev/null\"";
    StartLinuxProgram(command);
    m_running = true;
    // If the link never appears the constructor throws.
    if (!AwaitUnixPath(m_com.LinkPath(), true, kStartMs))
        throw std::runtime_error("steprig-sim did not come up at " + m_com.LinkPath());
}

CLinuxSim::~CLinuxSim() {
    Stop();
    std::error_code error;
    std::filesystem::remove_all(DosPath(m_dir), error);
}

void CLinuxSim::Stop() {
    if (!m_running)
        return;
    // Cleared first, so a second Stop, for instance from the destructor, does nothing.
    m_running = false;
    const std::string pid = ReadUnixFile(m_dir + "/pid");
    // The pid is cut at the newline that echo added.
    StartLinuxProgram("/bin/kill -TERM " + pid.substr(0, pid.find('\n')));
    AwaitUnixPath(m_com.LinkPath(), false, kStartMs);
}

std::map<std::string, std::string> CLinuxSim::State() const {
    std::map<std::string, std::string> state;
    std::istringstream lines(ReadUnixFile(m_dir + "/state"));
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t eq = line.find('=');
        // Lines without '=' are skipped; a repeated key keeps its last value.
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

bool CLinuxSim::AwaitState(const std::string& key, const std::string& value) const {
    // Up to 200 reads 5 ms apart, about one second plus the reading time.
    for (int i = 0; i < 200; ++i) {
        const auto state = State();
        const auto it = state.find(key);
        if (it != state.end() && it->second == value)
            return true;
        Sleep(5);
    }
    return false;
}

std::vector<std::string> CLinuxSim::LogBytes(const char* direction) const {
    std::vector<std::string> bytes;
    std::istringstream lines(ReadUnixFile(m_dir + "/log"));
    std::string time, dir, byte;
    // Each log line is read as three whitespace-separated tokens: time, direction and byte.
    while (lines >> time >> dir >> byte) {
        if (dir == direction)
            bytes.push_back(byte);
    }
    return bytes;
}

} // namespace steprig::test
