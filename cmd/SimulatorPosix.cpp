// The simulator as a child process. It dies with this program (a parent
// death signal), so a killed serve leaves no simulator behind.
#include "cmd/Simulator.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace steprig {

namespace {

// How long the simulator has to offer its line: it starts in milliseconds.
constexpr auto kLineWait = std::chrono::seconds(5);

// readlink does not add a terminating NUL, so the string is built from the returned length.
// Cutting at the last '/' leaves the program's folder.
std::string OwnFolder() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0)
        return "";
    std::string exe(path, static_cast<std::size_t>(n));
    return exe.substr(0, exe.rfind('/'));
}

// Installed, steprig-sim is beside steprig-cmd; in the build tree, in sim/.
std::string SimulatorProgram() {
    const std::string own = OwnFolder();
    // The installed location is tried first, then the build tree. The first executable candidate
    // wins, and if neither is executable the result is empty.
    for (const std::string& candidate : {own + "/steprig-sim", own + "/../sim/steprig-sim"})
        if (access(candidate.c_str(), X_OK) == 0)
            return candidate;
    return "";
}

bool WriteFile(const std::string& path, const char* text) {
    // O_EXCL makes the call fail if the file already exists, and mode 0600 leaves the table
    // readable only by this user.
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const std::size_t size = std::strlen(text);
    std::size_t done = 0;
    // A write may cover only part of the text, so the loop continues from `done`. A write
    // interrupted by a signal is retried, and any other failure closes the file and gives false.
    while (done < size) {
        const ssize_t n = write(fd, text + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            close(fd);
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return close(fd) == 0;
}

// TMPDIR is used only when it is an absolute path; otherwise /tmp is used.
std::string TempRoot() {
    const char* tmp = std::getenv("TMPDIR");
    return tmp && tmp[0] == '/' ? tmp : "/tmp";
}

} // namespace

bool SimulatorLine::Prepare(std::string* why) {
    // The program is checked before the folder is made, so a missing simulator leaves no folder
    // behind.
    if (SimulatorProgram().empty()) {
        *why = "steprig-sim is not beside steprig-cmd";
        return false;
    }
    std::string pattern = TempRoot() + "/steprig-simulator-XXXXXX";
    // mkdtemp replaces the X's in `pattern` in place with a unique name and creates the folder.
    if (!mkdtemp(pattern.data())) {
        *why = "no folder for it: " + std::string(std::strerror(errno));
        return false;
    }
    // The names are recorded before the table is written, so a failed write still leaves Stop a
    // folder to remove.
    m_folder = pattern;
    m_table = m_folder + "/config.txt";
    m_line = m_folder + "/line";
    m_state = m_folder + "/sim.state";
    if (!WriteFile(m_table, kExampleTable)) {
        *why = "cannot write " + m_table + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

bool SimulatorLine::Start(const int motors[kActuators], std::string* why) {
    const std::string program = SimulatorProgram();
    if (program.empty()) {
        *why = "steprig-sim is not beside steprig-cmd";
        return false;
    }
    // The positions are joined with commas; for example, motors {0, 100, -5, 7} give "0,100,-5,7".
    std::string at;
    for (int k = 0; k < kActuators; ++k)
        at += (k ? "," : "") + std::to_string(motors[k]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        *why = std::string("cannot start steprig-sim: ") + std::strerror(errno);
        return false;
    }
    if (pid == 0) {
        // The parent death signal only applies from this call on. If the parent has already died,
        // getppid no longer matches `parent`, and the child leaves instead of running orphaned.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent)
            _exit(1);
        // Standard input and output go to /dev/null, while standard error stays shared with this
        // program.
        const int null = open("/dev/null", O_RDWR);
        if (null >= 0) {
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
        }
        execl(program.c_str(), "steprig-sim", "--link", m_line.c_str(), "--state", m_state.c_str(),
              "--motors", at.c_str(), "--quiet", static_cast<char*>(nullptr));
        // This line is reached only when execl fails. _exit ends the child without running the
        // parent's copied exit handlers or buffers.
        _exit(127);
    }
    m_pid = pid;
    const auto end = std::chrono::steady_clock::now() + kLineWait;
    while (std::chrono::steady_clock::now() < end) {
        // The state follows the link at once: a caller reads where the
        // motors stand as soon as this returns.
        struct stat st;
        // The state must be present as well as the link. lstat finds the link itself, whatever it
        // points to.
        if (lstat(m_line.c_str(), &st) == 0 && lstat(m_state.c_str(), &st) == 0)
            return true;
        int status = 0;
        // WNOHANG polls without blocking. It reaps a simulator that has already ended, so Stop
        // must not signal or wait for it again.
        if (waitpid(pid, &status, WNOHANG) == pid) {
            m_pid = -1;
            *why = "steprig-sim ended at its start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    *why = "steprig-sim offered no line within 5 s";
    // When the wait times out, m_pid stays set, so the destructor still ends the process.
    return false;
}

void SimulatorLine::Stop() {
    if (m_pid > 0) {
        kill(static_cast<pid_t>(m_pid), SIGTERM);
        int status = 0;
        // The wait blocks until the child is reaped and is restarted when a signal interrupts it.
        while (waitpid(static_cast<pid_t>(m_pid), &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }
    // The files are removed first because rmdir only removes an empty folder.
    for (const std::string& f : {m_line, m_state, m_table})
        if (!f.empty())
            unlink(f.c_str());
    if (!m_folder.empty())
        rmdir(m_folder.c_str());
}

SimulatorLine::~SimulatorLine() {
    Stop();
}

} // namespace steprig
