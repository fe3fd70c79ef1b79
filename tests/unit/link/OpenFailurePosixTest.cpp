// Why a port did not open, in the line the link adds to its message: real
// files and a pseudo-terminal the test holds, on Linux.
#include "FakeClock.h"
#include "FakeDeviceTree.h"
#include "link/PortNames.h"
#include "link/PortScanPosix.h"
#include "link/SerialPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace steprig::test {
namespace {

constexpr int kPort = 3;

class OpenFailureTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
            throw std::runtime_error("cannot make a pseudo-terminal");
        m_slave = ptsname(m_master);
        SetPortDevice(kPort, m_slave);
        m_port.SetClock(&m_clock);
    }
    void TearDown() override {
        m_port.Close();
        ClearPortDevices();
        SetPortScanRoot("");
        if (m_master >= 0)
            ::close(m_master);
    }

    int m_master = -1;
    std::string m_slave;
    FakeClock m_clock;
    CSerialPort m_port;
};

// The line the link adds to its message says why a port did not open.
TEST_F(OpenFailureTest, OpenFailureSaysWhy) {
    FakeDeviceTree noDevices;
    SetPortScanRoot(noDevices.Root());
    ASSERT_EQ(m_port.Open(kPort, 57600, 8), 0); // the test itself holds the pty
    struct Case {
        const char* name;
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {"missing path", "/nonexistent/ttyUSB9", "/nonexistent/ttyUSB9: no such device."},
        {"entry without a device", "", "COM2: no such device."},
        {"not a terminal", "/dev/null", "/dev/null: not a serial port."},
        {"held", m_slave, m_slave + ": held by another program."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetPortDevice(1, c.path);
        CSerialPort second;
        second.SetClock(&m_clock);
        EXPECT_EQ(second.Open(1, 57600, 8), 1);
        EXPECT_EQ(second.m_bOpen, 0);
        EXPECT_EQ(second.OpenFailure(), c.line);
    }
    m_port.Close();
    CSerialPort second;
    second.SetClock(&m_clock);
    EXPECT_EQ(second.Open(1, 57600, 8), 0);
    EXPECT_EQ(second.OpenFailure(), "");
}

// What an ordinary user (nobody) gets when opening `path`; the child drops
// the privileges of root, which opens everything.
std::string OpenFailureAsNobody(const std::string& path) {
    int fds[2];
    if (pipe(fds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        ::close(fds[0]);
        std::string line;
        const gid_t nogroup = 65534;
        if (setgroups(1, &nogroup) != 0 || setgid(65534) != 0 || setuid(65534) != 0) {
            line = std::string("cannot drop privileges: ") + std::strerror(errno);
        } else {
            SetPortDevice(kPort, path);
            CSerialPort port;
            port.Open(kPort, 57600, 8);
            line = port.m_bOpen ? "opened" : port.OpenFailure();
        }
        (void)!::write(fds[1], line.data(), line.size());
        _exit(0);
    }
    ::close(fds[1]);
    std::string line;
    char buffer[512];
    ssize_t n = 0;
    while ((n = ::read(fds[0], buffer, sizeof buffer)) > 0)
        line.append(buffer, static_cast<size_t>(n));
    ::close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return line;
}

// Root opens every device; the test drops to an ordinary user then, and
// otherwise takes the permissions away from its own pty.
TEST_F(OpenFailureTest, DeniedDeviceNamesTheDialoutGroup) {
    const std::string path = m_slave;
    ASSERT_EQ(chmod(path.c_str(), geteuid() == 0 ? 0600 : 0), 0);
    std::string line;
    if (geteuid() == 0) {
        line = OpenFailureAsNobody(path);
    } else {
        EXPECT_EQ(m_port.Open(kPort, 57600, 8), 1);
        line = m_port.OpenFailure();
    }
    EXPECT_EQ(line, path + ": permission denied. Join the dialout group "
                           "(sudo usermod -aG dialout $USER) and log in again.");
}

} // namespace
} // namespace steprig::test
