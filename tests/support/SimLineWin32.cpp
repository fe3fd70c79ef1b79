/*
 * Starts the Linux simulator from a Windows program under wine, through a shell that writes its
 * pid to a folder in the wine prefix, with the link at a claimed COM port. Start failures are
 * printed to stderr and leave the object not running rather than throwing. Stop sends SIGTERM
 * through a Linux kill and waits for the link to vanish; if it does not, it falls back to SIGKILL
 * and deletes the link. The destructor stops the simulator and removes the folder.
 */
#include "SimLine.h"

#include "WineHost.h"

#include <windows.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace steprig::test {

namespace {

// Bounds, in milliseconds, on waiting for the link to appear at start and to vanish at stop.
constexpr unsigned kStartMs = 10000;
constexpr unsigned kStopMs = 10000;

std::string ReadUnixFile(const std::string& unixPath) {
    // Reads a Linux path through its DOS form; a file that cannot be opened reads as empty.
    std::ifstream in(std::filesystem::path(DosPath(unixPath)), std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

} // namespace

struct SimLine::Process {
    ComClaim com;
    // The folder name carries the COM number, so simulators on different claimed ports keep their
    // files apart. This needs com to be declared before dir.
    std::string dir = WinePrefixPath() + "/steprig-sim-com" + std::to_string(com.Number());
    bool started = false;
    bool running = false;

    std::string Pid() const {
        const std::string pid = ReadUnixFile(dir + "/pid");
        // Only the first line holds the pid; a missing file gives an empty string.
        return pid.substr(0, pid.find('\n'));
    }
};

SimLine::SimLine(const std::vector<std::string>& options) {
    try {
        // If the claim fails, m_process stays null. Every method checks for that, so the object
        // just reports not running.
        m_process = std::make_unique<Process>();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "steprig-sim: %s\n", e.what());
        return;
    }
    Process& p = *m_process;
    std::error_code error;
    // Clears what an earlier run left in the same folder; errors are ignored.
    std::filesystem::remove_all(DosPath(p.dir), error);
    std::filesystem::create_directory(DosPath(p.dir), error);
    // The shell notes the pid that Stop() signals; timeout ends a simulator
    // whose owner died before it could.
    std::string command = "/bin/sh -c \"echo $$ >" + p.dir + "/pid; exec /usr/bin/timeout 600 " +
                          STEPRIG_LINUX_SIM + " --link " + p.com.LinkPath() + " --log " + p.dir +
                          "/log --state " + p.dir + "/state --quiet";
    // Each option is appended as it stands, after a space, inside the double-quoted shell command.
    for (const std::string& option : options)
        command += " " + option;
    command += " >/dev/null\"";
    try {
        StartLinuxProgram(command);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "steprig-sim: %s\n", e.what());
        return;
    }
    // Set as soon as the launch is issued, so Stop can signal even a simulator whose link never
    // appeared.
    p.started = true;
    // The simulator counts as serving once its link path exists.
    p.running = AwaitUnixPath(p.com.LinkPath(), true, kStartMs);
    if (!p.running) {
        std::fprintf(stderr, "steprig-sim did not come up at %s\n", p.com.LinkPath().c_str());
        Stop();
    }
}

SimLine::~SimLine() {
    if (!m_process)
        return;
    Stop();
    std::error_code error;
    std::filesystem::remove_all(DosPath(m_process->dir), error);
}

bool SimLine::Running() const {
    return m_process && m_process->running;
}

int SimLine::PortIndex() const {
    // With no process, the index is kUnmappedComNumber - 1, the same index UnopenablePortIndexes
    // returns on Windows.
    return m_process ? m_process->com.PortIndex() : kUnmappedComNumber - 1;
}

void SimLine::Stop() {
    if (!m_process || !m_process->started)
        return;
    Process& p = *m_process;
    // Both flags are cleared first, so later calls return at once and Running() reports false
    // whatever the signals do.
    p.started = false;
    p.running = false;
    // The pid file may lag behind a start that is still coming up.
    AwaitUnixPath(p.dir + "/pid", true, kStartMs);
    const std::string pid = p.Pid();
    // With no pid nothing can be signalled, and the simulator is left to the 600-second timeout.
    if (pid.empty())
        return;
    StartLinuxProgram("/bin/kill -TERM " + pid);
    // The link vanishing within kStopMs counts as the simulator having ended.
    if (AwaitUnixPath(p.com.LinkPath(), false, kStopMs))
        return;
    // A simulator that does not end is killed; its link goes with the claim.
    StartLinuxProgram("/bin/kill -KILL " + pid);
    // After SIGKILL the simulator cannot remove its link itself, so it is deleted here through its
    // DOS path, without waiting for the kill.
    DeleteFileW(DosPath(p.com.LinkPath()).c_str());
}

std::string SimLine::ReadFile(const char* name) const {
    // With no process both files read as empty, so State() returns an empty map.
    return m_process ? ReadUnixFile(m_process->dir + "/" + name) : std::string();
}

} // namespace steprig::test
