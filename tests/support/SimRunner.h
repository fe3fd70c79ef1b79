// Runs the real steprig-sim in a temporary folder and talks to it the way a
// client does: plain termios calls on the symlink it places.
#pragma once

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstdint>
#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace steprig {

using SimBytes = std::vector<std::uint8_t>;

class SimRunner {
public:
    SimRunner();
    ~SimRunner();

    // Starts the simulator with --link, --log and --state in the folder plus
    // `extra`, and waits for the terminal's path on its stdout.
    bool Start(const std::vector<std::string>& extra = {});
    // Sends `signal`, waits for the end (bounded; SIGKILL after the bound) and
    // returns the exit status, or -1 when the process did not exit normally.
    int Stop(int signal);

    const std::string& Dir() const { return m_folder.Root(); }
    const std::string& Link() const { return m_link; }
    const std::string& PtyPath() const { return m_pty; }
    // Everything the simulator printed on stdout.
    const std::string& Output() const { return m_output; }
    std::map<std::string, std::string> State() const;
    std::vector<std::string> LogLines() const;

private:
    static constexpr int kStartTimeoutMs = 5000;
    static constexpr int kStopTimeoutMs = 5000;

    test::TempFolder m_folder;
    std::string m_link, m_log, m_state, m_outputFile, m_pty, m_output;
    test::ChildProcess m_process;
};

// Opens `path` raw, 57600 8N2, as a client would. -1 on failure.
int OpenClient(const std::string& path);
bool WriteBytes(int fd, const SimBytes& bytes);
// Up to `count` bytes, waiting at most `timeoutMs` in all.
SimBytes ReadBytes(int fd, size_t count, int timeoutMs);
// The bytes of the log lines in one direction ("rx" or "tx"), as "40" ...
std::vector<std::string> LogBytes(const std::vector<std::string>& lines, const char* direction);

} // namespace steprig
