/*
 * Runs the steprig-sim binary as a child process for tests, inside a per-runner temporary
 * directory that holds its link, log and state paths. Start forks and execs it with stdout on a
 * pipe and waits up to 5 s for the first line, taken as the pseudo-terminal path; Stop signals it,
 * drains the rest of stdout, reaps it and returns its exit status. State and LogLines read the
 * files the simulator wrote. The free helpers open a client on the link in raw 57600-baud mode,
 * write, read against a deadline and pick byte fields out of log lines.
 */
#include "SimRunner.h"

#include "sim/SimState.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sstream>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

namespace steprig {

namespace {

double NowMs() {
    using namespace std::chrono;
    // A steady clock keeps deadlines unaffected by wall-clock changes.
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

} // namespace

CSimRunner::CSimRunner() {
    char pattern[] = "/tmp/steprig-simrun-XXXXXX";
    // On failure m_dir stays empty and Start refuses to run.
    if (mkdtemp(pattern))
        m_dir = pattern;
    m_link = m_dir + "/COM1";
    m_log = m_dir + "/sim.log";
    m_state = m_dir + "/sim.state";
}

CSimRunner::~CSimRunner() {
    // A child still running when the runner goes away is killed and reaped so it does not outlive
    // the test.
    if (m_pid > 0)
        Stop(SIGKILL);
    if (m_nOut >= 0)
        close(m_nOut);
    if (!m_dir.empty()) {
        const std::string command = "rm -rf '" + m_dir + "'";
        if (std::system(command.c_str()) != 0)
            m_dir.clear();
    }
}

bool CSimRunner::Start(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {STEPRIG_SIM_PATH, "--link", m_link, "--log", m_log,
                                     "--state",        m_state};
    args.insert(args.end(), extra.begin(), extra.end());
    int out[2];
    // Checked after building args; without a directory or a pipe nothing is forked.
    if (m_dir.empty() || pipe(out) != 0)
        return false;
    m_pid = fork();
    if (m_pid == 0) {
        // The child sends stdout into the pipe and closes both original ends, so the parent sees
        // end of file once the child exits.
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        std::vector<char*> argv;
        for (std::string& arg : args)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        // _exit with 127 when execv fails, so the child skips the parent's exit handlers and
        // buffered output.
        _exit(127);
    }
    // The parent closes its write end too; otherwise reads would never see end of file.
    close(out[1]);
    m_nOut = out[0];
    // A failed fork leaves m_pid negative, which Stop and the destructor then skip.
    if (m_pid < 0)
        return false;
    // Reads only until the first newline or 5 s, whichever comes first.
    ReadOutput(5000, true);
    const size_t end = m_output.find('\n');
    if (end == std::string::npos)
        return false;
    m_pty = m_output.substr(0, end);
    return true;
}

int CSimRunner::Stop(int signal) {
    if (m_pid <= 0)
        return -1;
    kill(m_pid, signal);
    // Drains remaining output until end of file or 5 s, so the simulator's last lines are in
    // Output.
    ReadOutput(5000, false);
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, 0);
    m_pid = -1;
    // Returns -1 when the child ended by a signal or waitpid failed; m_pid is reset, so a second
    // Stop also returns -1.
    return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void CSimRunner::ReadOutput(int timeoutMs, bool bLineOnly) {
    const double end = NowMs() + timeoutMs;
    while (m_nOut >= 0) {
        if (bLineOnly && m_output.find('\n') != std::string::npos)
            return;
        // The remaining time is recomputed on each pass, so the whole wait stays within timeoutMs.
        const int left = static_cast<int>(end - NowMs());
        pollfd p{m_nOut, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            return;
        char buffer[512];
        const ssize_t n = read(m_nOut, buffer, sizeof buffer);
        // 0 is end of file, after the child has exited.
        if (n <= 0)
            return;
        m_output.append(buffer, static_cast<size_t>(n));
    }
}

std::map<std::string, std::string> CSimRunner::State() const {
    std::ifstream in(m_state);
    std::stringstream text;
    text << in.rdbuf();
    return ParseSimState(text.str());
}

std::vector<std::string> CSimRunner::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

int OpenClient(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    // cfmakeraw turns off character translation and flow control; CSTOPB sets two stop bits,
    // CLOCAL ignores modem lines and CREAD enables the receiver.
    tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&tio, B57600);
    cfsetospeed(&tio, B57600);
    tcsetattr(fd, TCSANOW, &tio);
    // Discards any bytes left on the terminal from before this open.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

bool WriteBytes(int fd, const SimBytes& bytes) {
    // A partial write counts as failure.
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

SimBytes ReadBytes(int fd, size_t count, int timeoutMs) {
    SimBytes bytes;
    const double end = NowMs() + timeoutMs;
    while (bytes.size() < count) {
        const int left = static_cast<int>(end - NowMs());
        pollfd p{fd, POLLIN, 0};
        // Stops at the deadline, on a poll timeout or error, or on an event without POLLIN such as
        // a hang-up.
        if (left <= 0 || poll(&p, 1, left) <= 0 || !(p.revents & POLLIN))
            break;
        std::uint8_t buffer[64];
        // Reads no more than is still needed, so extra bytes stay for the next call.
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

std::vector<std::string> LogBytes(const std::vector<std::string>& lines, const char* direction) {
    std::vector<std::string> bytes;
    // The spaces around the direction keep it from matching inside other fields; everything after
    // the tag is taken as the byte.
    const std::string tag = std::string(" ") + direction + " ";
    for (const std::string& line : lines) {
        const size_t at = line.find(tag);
        if (at != std::string::npos)
            bytes.push_back(line.substr(at + tag.size()));
    }
    return bytes;
}

} // namespace steprig
