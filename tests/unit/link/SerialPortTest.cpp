// CSerialPort against a pseudo-terminal made by the test.
#include "link/SerialPort.h"
#include "FakeClock.h"
#include "FakeDeviceTree.h"
#include "Pty.h"
#include "link/PortNames.h"
#include "link/PortScanPosix.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace steprig::test {
namespace {

constexpr int kPort = 0;

class SerialPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetPortDevice(kPort, m_pty.SlavePath());
        m_port.SetClock(&m_clock);
    }
    void TearDown() override {
        ClearPortDevices();
        SetPortScanRoot("");
    }

    void OpenPort() {
        ASSERT_EQ(m_port.Open(kPort, 57600, 8), 0);
        ASSERT_EQ(m_port.m_bOpen, 1);
    }

    CPty m_pty;
    CFakeClock m_clock;
    CSerialPort m_port;
};

TEST_F(SerialPortTest, OpenSetsRawLineAndWaits) {
    OpenPort();
    EXPECT_GE(m_clock.NowMs(), 600);
    EXPECT_LT(m_clock.NowMs(), 610);

    termios t{};
    ASSERT_EQ(tcgetattr(m_pty.MasterFd(), &t), 0);
    EXPECT_EQ(cfgetispeed(&t), static_cast<speed_t>(B57600));
    EXPECT_EQ(cfgetospeed(&t), static_cast<speed_t>(B57600));
    EXPECT_EQ(t.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
    EXPECT_TRUE(t.c_cflag & CSTOPB);
    EXPECT_TRUE(t.c_cflag & CLOCAL);
    EXPECT_TRUE(t.c_cflag & CREAD);
    EXPECT_FALSE(t.c_cflag & (PARENB | CRTSCTS));
    EXPECT_FALSE(t.c_iflag & (IXON | IXOFF | ICRNL | ISTRIP));
    EXPECT_FALSE(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN));
    EXPECT_FALSE(t.c_oflag & OPOST);
}

// Line-control and translation characters must pass both ways unchanged.
TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
    OpenPort();
    const std::vector<unsigned char> bytes = Bytes("0A 0D 11 13 00 FF 7F 40 C0 03");
    m_port.Write(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    m_port.WriteString("@R");
    std::vector<unsigned char> expected = bytes;
    expected.push_back('@');
    expected.push_back('R');
    EXPECT_EQ(Hex(m_pty.ReadAvailable()), Hex(expected));

    m_pty.Write(bytes);
    std::vector<unsigned char> got;
    for (size_t i = 0; i < bytes.size(); ++i)
        got.push_back(static_cast<unsigned char>(m_port.ReadByte()));
    EXPECT_EQ(Hex(got), Hex(bytes));
    EXPECT_EQ(m_port.LastFault(), PortFault::None);
}

// Bytes from before the purge and bytes that arrive during the last wait are
// both thrown away.
TEST_F(SerialPortTest, InputBeforeOpenEndsIsDiscarded) {
    m_pty.Write("early");
    bool sentLate = false;
    m_clock.m_onIdle = [&] {
        if (sentLate || m_clock.NowMs() < 400)
            return;
        sentLate = true;
        m_pty.Write("late");
        for (int i = 0; i < 200 && m_port.BytesWaiting() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    OpenPort();
    m_clock.m_onIdle = nullptr;
    ASSERT_TRUE(sentLate);
    m_pty.ReadAvailable(); // the echo of "early", from before the line was raw

    m_pty.Write("A");
    EXPECT_EQ(m_port.ReadByte(), 'A');
    EXPECT_EQ(m_port.BytesWaiting(), 0);
}

struct TimeoutCase {
    const char* name;
    bool setTimeouts;
    int constant, multiplier, interval;
    int count;
    const char* waiting; // already in the input queue when the read starts
    double expectedMs;
};

void PrintTo(const TimeoutCase& c, std::ostream* os) {
    *os << c.name;
}

class SerialPortTimeoutTest : public SerialPortTest,
                              public ::testing::WithParamInterface<TimeoutCase> {};

TEST_P(SerialPortTimeoutTest, ReadEndsAtItsTimeout) {
    const TimeoutCase& c = GetParam();
    OpenPort();
    if (c.setTimeouts) {
        ASSERT_NE(m_port.SetReadTimeouts(c.constant, c.multiplier, c.interval), 0);
    }
    const std::string waiting = c.waiting;
    m_pty.Write(waiting);
    for (int i = 0; i < 200 && m_port.BytesWaiting() < static_cast<int>(waiting.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    m_clock.m_idleStepMs = c.expectedMs / 10;
    const double start = m_clock.NowMs();
    std::string buffer(static_cast<size_t>(c.count), '\xFF');
    const int result = c.count == 1 ? m_port.ReadByte() : m_port.Read(buffer.data(), c.count);
    const double elapsed = m_clock.NowMs() - start;

    EXPECT_EQ(result, c.count == 1 ? 255 : 1);
    EXPECT_EQ(m_port.LastFault(), PortFault::Timeout);
    EXPECT_GE(elapsed, c.expectedMs);
    EXPECT_LE(elapsed, c.expectedMs * 1.1 + 1);
    if (c.count > 1) {
        EXPECT_EQ(buffer.substr(0, waiting.size()), waiting);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SerialPortTimeoutTest,
    ::testing::Values(TimeoutCase{"DefaultOneByte", false, 0, 0, 0, 1, "", 3000},
                      TimeoutCase{"DefaultFourBytes", false, 0, 0, 0, 4, "", 9000},
                      TimeoutCase{"ShortConstant", true, 100, 0, 0, 1, "", 100},
                      TimeoutCase{"ConstantPlusPerByte", true, 100, 50, 0, 4, "", 300},
                      TimeoutCase{"GapAfterLastByte", true, 10000, 0, 200, 4, "xy", 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SerialPortTest, ReadLineStopsAtTerminatorLengthOrKeepsTimeouts) {
    struct Case {
        const char* input;
        int maxLength;
        std::string expected;
    };
    const Case cases[] = {
        {"OK\n", 10, "OK\n"},
        {"ABCDEF", 3, "ABC"},
        {"OK", 3, "OK\xFF"}, // a timed-out byte is stored as 0xFF
        {"", 0, ""},
    };
    OpenPort();
    m_port.SetReadTimeouts(50, 0, 0);
    m_clock.m_idleStepMs = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        m_pty.Write(std::string(c.input));
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'z');
        EXPECT_EQ(m_port.ReadLine(buffer, '\n', c.maxLength), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        while (m_port.BytesWaiting() > 0)
            m_port.ReadByte();
    }
}

TEST_F(SerialPortTest, HeldDeviceDoesNotOpenTwice) {
    OpenPort();
    CSerialPort second;
    second.SetClock(&m_clock);
    EXPECT_EQ(second.Open(kPort, 57600, 8), 1);
    EXPECT_EQ(second.m_bOpen, 0);

    m_port.Close();
    EXPECT_EQ(second.Open(kPort, 57600, 8), 0);
    EXPECT_EQ(second.m_bOpen, 1);
}

TEST_F(SerialPortTest, UnopenablePortDoesNothing) {
    for (const char* path : {"/nonexistent/ttyS99", "/dev/null"}) {
        SCOPED_TRACE(path);
        SetPortDevice(kPort, path);
        EXPECT_EQ(m_port.Open(kPort, 57600, 8), 1);
        EXPECT_EQ(m_port.m_bOpen, 0);

        const double start = m_clock.NowMs();
        m_port.WriteByte('x');
        EXPECT_EQ(m_port.ReadByte(), 255);
        char buffer[4] = "abc";
        EXPECT_EQ(m_port.Read(buffer, 3), 0);
        EXPECT_EQ(m_port.ReadLine(buffer, '\n', 3), -1);
        EXPECT_STREQ(buffer, "");
        EXPECT_EQ(m_port.SetReadTimeouts(1, 1, 1), 0);
        EXPECT_EQ(m_port.BytesWaiting(), 0);
        m_port.PurgeInput();
        EXPECT_EQ(m_clock.NowMs(), start);
    }
}

// What waits is thrown away; what comes after the purge is read.
TEST_F(SerialPortTest, PurgeInputDropsOnlyWhatWaits) {
    OpenPort();
    m_pty.Write("stale");
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    while (m_port.BytesWaiting() < 5 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(m_port.BytesWaiting(), 5);
    m_port.PurgeInput();
    EXPECT_EQ(m_port.BytesWaiting(), 0);
    m_pty.Write("N");
    EXPECT_EQ(m_port.ReadByte(), 'N');
    EXPECT_EQ(m_port.LastFault(), PortFault::None);
}

// The line the link adds to its message says why a port did not open.
TEST_F(SerialPortTest, OpenFailureSaysWhy) {
    CFakeDeviceTree noDevices;
    SetPortScanRoot(noDevices.Root());
    OpenPort(); // the test itself holds the pty
    struct Case {
        const char* name;
        std::string path;
        std::string line;
    };
    const Case cases[] = {
        {"missing path", "/nonexistent/ttyUSB9", "/nonexistent/ttyUSB9: no such device."},
        {"entry without a device", "", "COM2: no such device."},
        {"not a terminal", "/dev/null", "/dev/null: not a serial port."},
        {"held", m_pty.SlavePath(), m_pty.SlavePath() + ": held by another program."},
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
TEST_F(SerialPortTest, DeniedDeviceNamesTheDialoutGroup) {
    const std::string path = m_pty.SlavePath();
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

TEST_F(SerialPortTest, HungUpPeerEndsReadsAndWritesAtOnce) {
    OpenPort();
    m_clock.m_idleStepMs = 100;
    m_pty.HangUp();
    const double start = m_clock.NowMs();
    EXPECT_EQ(m_port.ReadByte(), 255);
    EXPECT_EQ(m_port.LastFault(), PortFault::HangUp);
    char buffer[4];
    EXPECT_EQ(m_port.Read(buffer, 4), 0);
    EXPECT_LT(m_clock.NowMs() - start, 500);

    m_port.WriteByte('x');
    EXPECT_EQ(m_port.LastFault(), PortFault::IoError);
}

// Once the line's buffers are full, a byte gives up after 2000 + 2000 ms.
TEST_F(SerialPortTest, WriteToAPeerThatDoesNotReadTimesOut) {
    OpenPort();
    m_clock.m_idleStepMs = 1000;
    double lastStart = 0;
    for (int i = 0; i < 1 << 20 && m_port.LastFault() == PortFault::None; ++i) {
        lastStart = m_clock.NowMs();
        m_port.WriteByte('x');
    }
    EXPECT_EQ(m_port.LastFault(), PortFault::Timeout);
    EXPECT_DOUBLE_EQ(m_clock.NowMs() - lastStart, 4000);
}

TEST_F(SerialPortTest, DelaySpinsOnTheClock) {
    m_clock.m_idleStepMs = 7;
    m_port.Delay(100);
    EXPECT_GE(m_clock.NowMs(), 100);
    EXPECT_LT(m_clock.NowMs(), 107);
    EXPECT_EQ(m_clock.m_idles, 15);
    EXPECT_TRUE(m_clock.m_sleeps.empty());
}

} // namespace
} // namespace steprig::test
