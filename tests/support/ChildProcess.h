// Child processes of a test or benchmark (POSIX): started with an environment
// and a working folder of their own, waited for with a deadline, and killed
// when the owner ends, so that no test leaves a process behind or hangs.
#pragma once

#include "NowMs.h"

#include <map>
#include <string>
#include <sys/types.h>
#include <vector>

namespace steprig::test {

// Variables set (or, with an empty value, removed) on top of this process's
// environment.
using EnvChanges = std::map<std::string, std::string>;

class ChildProcess {
public:
    ChildProcess() = default;
    // Kills the process (SIGKILL) if it still runs, and reaps it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts argv[0] (a path) in `folder` (this one's when empty), with its
    // output appended to `outputFile` (discarded when empty), and its error
    // output to `errorFile` (to `outputFile` when empty). False when the
    // program could not be started.
    bool Start(const std::vector<std::string>& argv, const EnvChanges& env = {},
               const std::string& folder = {}, const std::string& outputFile = {},
               const std::string& errorFile = {});
    pid_t Pid() const { return m_pid; }
    // True while the process has not ended.
    bool Running();
    // Waits up to timeoutMs for the end. The exit status; -1 for a timeout,
    // 128 + n for an end by signal n.
    int Wait(int timeoutMs);
    // Sends `signal`, then waits up to timeoutMs; SIGKILL after that.
    int Stop(int signal, int timeoutMs);

private:
    bool Reap(int options);

    pid_t m_pid = -1;
    int m_nStatus = -1;
};

struct ToolResult {
    int status = -1; // as ChildProcess::Wait
    std::string output;
};

// Runs a short tool to its end, bounded by timeoutMs, and keeps what it
// printed on stdout.
ToolResult RunTool(const std::vector<std::string>& argv, const EnvChanges& env, int timeoutMs);

} // namespace steprig::test
