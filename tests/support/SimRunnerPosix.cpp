/*
 * Runs steprig-sim as a child process with its link, byte log and state file inside one folder,
 * capturing its stdout and stderr to files there, and learns the terminal's path from the first
 * line of the captured stdout. Tests then read those files back as text, a key map, log lines or
 * the hex bytes of one direction, and talk to the terminal through OpenClient, WriteBytes and
 * ReadBytes. PtyPath stays empty until Start has succeeded.
 */
#include "SimRunner.h"

#include "TempFolder.h"
#include "WireLog.h"
#include "sim/SimState.h"

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

namespace steprig::test {

SimRunner::SimRunner(const std::string& folder) : m_dir(folder) {
    // When TempFolder could not create a folder its Root is empty, so m_dir stays empty and Start
    // refuses to run.
    if (m_dir.empty())
        m_dir = m_ownFolder.emplace().Root();
    m_link = m_dir + "/COM1";
    m_log = m_dir + "/sim.log";
    m_state = m_dir + "/sim.state";
    m_outputFile = m_dir + "/sim.out";
    m_errorFile = m_dir + "/sim.err";
}

SimRunner::~SimRunner() {
    // Ended before its folder goes.
    m_process.Stop(SIGKILL, kStopTimeoutMs);
}

bool SimRunner::Start(const std::vector<std::string>& extra) {
    std::vector<std::string> args = {STEPRIG_SIM_PATH, "--link", m_link, "--log", m_log,
                                     "--state",        m_state};
    args.insert(args.end(), extra.begin(), extra.end());
    if (m_dir.empty() || !m_process.Start(args, {}, {}, m_outputFile, m_errorFile))
        return false;
    // The simulator prints its terminal's path once it serves.
    const double end = NowMs() + kStartTimeoutMs;
    // Polls the stdout file every 10 ms; text with no newline yet is not taken, so a half-written
    // path is never used.
    for (;;) {
        const std::string output = Output();
        const size_t lineEnd = output.find('\n');
        if (lineEnd != std::string::npos) {
            m_pty = output.substr(0, lineEnd);
            return true;
        }
        // Output is read before this check, so a path printed just before the process ended is
        // still returned.
        if (NowMs() >= end || !m_process.Running())
            return false;
        SleepMs(10);
    }
}

int SimRunner::Stop(int signal) {
    const int status = m_process.Stop(signal, kStopTimeoutMs);
    // An end by a signal, or a kill after the bound, is no exit status.
    return status >= 128 ? -1 : status;
}

std::map<std::string, std::string> SimRunner::State() const {
    return ParseSimState(ReadBytes(m_state));
}

std::vector<std::string> SimRunner::LogLines() const {
    std::vector<std::string> lines;
    std::ifstream in(m_log);
    std::string line;
    while (std::getline(in, line))
        lines.push_back(line);
    return lines;
}

std::vector<std::string> SimRunner::LogBytes(const char* direction) const {
    // The test:: qualifier reaches the free function of WireLog rather than this member of the
    // same name.
    return HexList(test::LogBytes(ReadBytes(m_log), direction));
}

int OpenClient(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0)
        return -1;
    termios tio{};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&tio, B57600);
    cfsetospeed(&tio, B57600);
    tcsetattr(fd, TCSANOW, &tio);
    // Drops bytes queued before the test starts, so reads see only the replies to what the test
    // writes.
    tcflush(fd, TCIOFLUSH);
    return fd;
}

bool WriteBytes(int fd, const SimBytes& bytes) {
    return write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

// The timeout is one deadline for the whole read, and each poll waits only for what is left of it:
// with count 3 and 100 ms, two bytes followed by silence return those two after about 100 ms.
SimBytes ReadBytes(int fd, size_t count, int timeoutMs) {
    SimBytes bytes;
    const double end = NowMs() + timeoutMs;
    while (bytes.size() < count) {
        const int left = static_cast<int>(end - NowMs());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0 || !(p.revents & POLLIN))
            break;
        std::uint8_t buffer[64];
        const ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
        if (n <= 0)
            break;
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
}

} // namespace steprig::test
