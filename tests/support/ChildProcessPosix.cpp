/*
 * Starts child processes with an adjusted environment, a chosen folder and redirected output, and
 * waits for them against deadlines. Start forks and has the child exec; a close-on-exec pipe tells
 * the parent whether the exec succeeded, because on success the write end closes unwritten and the
 * parent's read returns 0. Reap wraps waitpid, stores the status code and clears m_pid; Running,
 * Wait, Stop and the destructor all build on it. RunTool forks separately, with stdout to a pipe
 * it reads until end or deadline.
 */
#include "ChildProcess.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

// The current environment, which Launch copies for the child.
extern char** environ;

namespace steprig::test {

namespace {

// Everything the child needs is built before fork(): after it, in a process
// with threads, only async-signal-safe calls are allowed.
struct Launch {
    std::vector<std::string> argv, env;
    std::vector<char*> argvPtrs, envPtrs;

    // Entries named in changes are dropped, then non-empty values are appended: {"LANG":"C"}
    // replaces LANG, {"HOME":""} removes HOME.
    Launch(const std::vector<std::string>& args, const EnvChanges& changes) : argv(args) {
        for (char** e = environ; *e; ++e) {
            const std::string entry = *e;
            // An entry without '=' is taken whole as its name.
            const std::string name = entry.substr(0, entry.find('='));
            if (changes.count(name) == 0)
                env.push_back(entry);
        }
        for (const auto& [name, value] : changes)
            if (!value.empty())
                env.push_back(name + "=" + value);
        // Pointers into the owned strings, which must not change afterwards.
        for (std::string& a : argv)
            argvPtrs.push_back(a.data());
        argvPtrs.push_back(nullptr);
        for (std::string& e : env)
            envPtrs.push_back(e.data());
        envPtrs.push_back(nullptr);
    }
};

// Returns -1 on failure; Exec skips the dup2 for negative descriptors.
int OpenOutput(const std::string& path) {
    if (path.empty())
        return open("/dev/null", O_WRONLY);
    return open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
}

// Runs in the child: never returns. A failure is written to `report`, which
// closes unwritten when execve succeeds.
[[noreturn]] void Exec(Launch& launch, const std::string& folder, int out, int err,
                       int report = -1) {
    // A test that crashes takes its children with it instead of leaving an X
    // server or a simulator behind.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Stdin is always /dev/null, so a child never waits for the test's input.
    const int in = open("/dev/null", O_RDONLY);
    if (in >= 0)
        dup2(in, STDIN_FILENO);
    if (out >= 0)
        dup2(out, STDOUT_FILENO);
    if (err >= 0)
        dup2(err, STDERR_FILENO);
    // A failed chdir skips execve and is reported like a failed exec.
    if (folder.empty() || chdir(folder.c_str()) == 0)
        execve(launch.argvPtrs[0], launch.argvPtrs.data(), launch.envPtrs.data());
    const char failed = 1;
    // 126 when the report cannot be written, otherwise 127.
    if (report >= 0 && write(report, &failed, 1) != 1)
        _exit(126);
    _exit(127);
}

// Follows Wait's convention: a kill by SIGKILL (9) gives 137.
int StatusCode(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return -1;
}

} // namespace

ChildProcess::~ChildProcess() {
    if (m_pid > 0) {
        // Kills, then blocks in Reap so no zombie remains.
        kill(m_pid, SIGKILL);
        Reap(0);
    }
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const EnvChanges& env,
                         const std::string& folder, const std::string& outputFile,
                         const std::string& errorFile) {
    // Refuses while a child is still owned.
    if (m_pid > 0 || argv.empty())
        return false;
    Launch launch(argv, env);
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0)
        return false;
    const int out = OpenOutput(outputFile);
    // An empty errorFile shares out's descriptor, which is closed only once below.
    const int err = errorFile.empty() ? out : OpenOutput(errorFile);
    m_nStatus = -1;
    m_pid = fork();
    if (m_pid == 0)
        Exec(launch, folder, out, err, report[1]);
    // With the parent's write end closed, the read below sees end of file once the child has
    // exec'd.
    close(report[1]);
    if (out >= 0)
        close(out);
    if (err >= 0 && err != out)
        close(err);
    char failed = 0;
    ssize_t n;
    do {
        // Skipped when fork failed. 0 bytes means the exec succeeded; 1 byte is the child's
        // failure report.
        n = m_pid > 0 ? read(report[0], &failed, 1) : -1;
    } while (n < 0 && errno == EINTR);
    close(report[0]);
    if (m_pid < 0)
        return false;
    if (n == 1) {
        // The failed child is reaped, leaving m_pid at -1.
        Reap(0);
        return false;
    }
    return true;
}

bool ChildProcess::Reap(int options) {
    int status = 0;
    pid_t done;
    do {
        done = waitpid(m_pid, &status, options);
    } while (done < 0 && errno == EINTR);
    // With WNOHANG, 0 means the child still runs. A waitpid error also clears m_pid, with status
    // -1.
    if (done == 0)
        return false;
    m_nStatus = done > 0 ? StatusCode(status) : -1;
    m_pid = -1;
    return true;
}

bool ChildProcess::Running() {
    return m_pid > 0 && !Reap(WNOHANG);
}

int ChildProcess::Wait(int timeoutMs) {
    // Polls every 10 ms; on timeout returns -1 and keeps owning the child.
    const double end = NowMs() + timeoutMs;
    while (Running()) {
        if (NowMs() >= end)
            return -1;
        SleepMs(10);
    }
    return m_nStatus;
}

int ChildProcess::Stop(int signal, int timeoutMs) {
    if (m_pid <= 0)
        return m_nStatus;
    kill(m_pid, signal);
    const int status = Wait(timeoutMs);
    // Still running after the wait: SIGKILL, reap, and report -1.
    if (status != -1 || m_pid <= 0)
        return status;
    kill(m_pid, SIGKILL);
    Reap(0);
    return -1;
}

ToolResult RunTool(const std::vector<std::string>& argv, const EnvChanges& env, int timeoutMs) {
    ToolResult result;
    int pipeFds[2];
    // Status stays -1 with empty output.
    if (argv.empty() || pipe(pipeFds) != 0)
        return result;
    Launch launch(argv, env);
    const int err = open("/dev/null", O_WRONLY);
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        Exec(launch, {}, pipeFds[1], err);
    }
    // Closing the parent's write end lets read return 0 once the tool closes its stdout.
    close(pipeFds[1]);
    if (err >= 0)
        close(err);
    const double end = NowMs() + timeoutMs;
    for (;;) {
        // Recomputed on each pass, so reading as a whole stays within timeoutMs.
        const int left = static_cast<int>(end - NowMs());
        pollfd p{pipeFds[0], POLLIN, 0};
        // A fork failure, expired time, or a poll timeout or error ends reading.
        if (pid < 0 || left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[512];
        const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        result.output.append(buffer, static_cast<size_t>(n));
    }
    close(pipeFds[0]);
    if (pid < 0)
        return result;
    // The output has ended; the tool ends with it, or is made to.
    int status = 0;
    // Waits for the exit within the same deadline; past it, the tool is killed and status stays
    // -1.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (NowMs() >= end) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return result;
        }
        SleepMs(5);
    }
    result.status = StatusCode(status);
    return result;
}

} // namespace steprig::test
