// Runs the real steprig-sim in a folder of its own (or one it is given) and
// talks to it the way a client does: plain termios calls on the symlink it
// places.
#pragma once

#include "ChildProcess.h"
#include "TempFolder.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace steprig::test {

using SimBytes = std::vector<std::uint8_t>;

class SimRunner {
public:
    // The simulator's files go into `folder`, or into a fresh folder of its
    // own (removed afterwards) when none is given.
    explicit SimRunner(const std::string& folder = {});
    ~SimRunner();
    SimRunner(const SimRunner&) = delete;
    SimRunner& operator=(const SimRunner&) = delete;

    // Starts the simulator with --link, --log and --state in the folder plus
    // `extra`, and waits for the terminal's path on its stdout.
    bool Start(const std::vector<std::string>& extra = {});
    // Sends `signal`, waits for the end (bounded; SIGKILL after the bound) and
    // returns the exit status, or -1 when the process did not exit normally.
    int Stop(int signal);

    const std::string& Dir() const { return m_dir; }
    const std::string& Link() const { return m_link; }
    const std::string& PtyPath() const { return m_pty; }
    // Everything the simulator has printed on stdout so far.
    std::string Output() const { return ReadBytes(m_outputFile); }
    // Everything it has printed on stderr so far.
    std::string Errors() const { return ReadBytes(m_errorFile); }
    std::map<std::string, std::string> State() const;
    std::vector<std::string> LogLines() const;
    // The whole byte log.
    std::string Log() const { return ReadBytes(m_log); }
    // The bytes of one direction ("rx" or "tx") of the log, as "40" ...
    std::vector<std::string> LogBytes(const char* direction) const;
    // True while the simulator has not ended.
    bool Running() { return m_process.Running(); }

private:
    static constexpr int kStartTimeoutMs = 5000;
    static constexpr int kStopTimeoutMs = 5000;

    std::optional<TempFolder> m_ownFolder;
    std::string m_dir, m_link, m_log, m_state, m_outputFile, m_errorFile, m_pty;
    ChildProcess m_process;
};

// Opens `path` raw, 57600 8N2, as a client would. -1 on failure.
int OpenClient(const std::string& path);
bool WriteBytes(int fd, const SimBytes& bytes);
// Up to `count` bytes, waiting at most `timeoutMs` in all.
SimBytes ReadBytes(int fd, size_t count, int timeoutMs);

} // namespace steprig::test
