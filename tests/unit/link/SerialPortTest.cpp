// CSerialPort against a line whose far end the test plays: a pseudo-terminal,
// or under wine a COM port mapped to one.
#include "link/SerialPort.h"
#include "FakeClock.h"
#include "Pty.h"
#include "link/PortNames.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <unistd.h>

namespace steprig::test {
namespace {

class SerialPortTest : public ::testing::Test {
protected:
    // The clock must be set before Open, so that Open's waits run on fake time.
    void SetUp() override { m_port.SetClock(&m_clock); }
    void TearDown() override { ClearPortDevices(); }

    void OpenPort() {
        // Open returns 0 on success and 1 on failure.
        ASSERT_EQ(m_port.Open(m_portIndex, 57600, 8), 0);
        ASSERT_EQ(m_port.m_bOpen, 1);
    }

    Pty m_pty;
    // m_pty is declared first, so it exists when its port index is read here.
    const int m_portIndex = m_pty.PortIndex();
    FakeClock m_clock;
    CSerialPort m_port;
};

TEST_F(SerialPortTest, OpenSetsRawLineAndWaits) {
    OpenPort();
    // Open spends at least 600 ms of fake time, and the bound allows a 10 ms overshoot.
    EXPECT_GE(m_clock.NowMs(), 600);
    EXPECT_LT(m_clock.NowMs(), 610);

    LineSettings line;
    ASSERT_TRUE(m_pty.ReadLineSettings(&line));
    EXPECT_EQ(line.baud, 57600);
    EXPECT_EQ(line.dataBits, 8);
    // Two stop bits are expected even though Open is given only the baud rate and the data bits.
    EXPECT_EQ(line.stopBits, 2);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.hardwareFlow);
    EXPECT_FALSE(line.softwareFlow);
    EXPECT_TRUE(line.raw);
}

// Line-control and translation characters must pass both ways unchanged.
TEST_F(SerialPortTest, BytesPassUnchangedBothWays) {
    OpenPort();
    // The bytes include line-end, flow-control, NUL and high values, any of which a non-raw line
    // could alter or act on.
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
    // Once 400 ms of Open's wait have passed, "late" is written, and the hook blocks in real time
    // until the port has seen all 4 bytes, so they arrive during the wait.
    m_clock.m_onSlice = [&] {
        if (sentLate || m_clock.NowMs() < 400)
            return;
        sentLate = true;
        m_pty.Write("late");
        for (int i = 0; i < 200 && m_port.BytesWaiting() < 4; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    OpenPort();
    m_clock.m_onSlice = nullptr;
    ASSERT_TRUE(sentLate);
    // The master's input is drained so that the earlier echo cannot confuse any later read.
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
    // Bytes cross the pty asynchronously, so this waits up to 1 s of real time for them to reach
    // the port.
    for (int i = 0; i < 200 && m_port.BytesWaiting() < static_cast<int>(waiting.size()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));

    // Slices of a tenth of the expected time keep the overshoot within 10%, which is the upper
    // bound checked below; for example, 3000 ms gives 300 ms slices.
    m_clock.m_sliceStepMs = c.expectedMs / 10;
    const double start = m_clock.NowMs();
    std::string buffer(static_cast<size_t>(c.count), '\xFF');
    const int result = c.count == 1 ? m_port.ReadByte() : m_port.Read(buffer.data(), c.count);
    const double elapsed = m_clock.NowMs() - start;

    // A timed-out ReadByte returns 255, and a timed-out Read returns 1.
    EXPECT_EQ(result, c.count == 1 ? 255 : 1);
    EXPECT_EQ(m_port.LastFault(), PortFault::Timeout);
    EXPECT_GE(elapsed, c.expectedMs);
    EXPECT_LE(elapsed, c.expectedMs * 1.1 + 1);
    if (c.count > 1) {
        EXPECT_EQ(buffer.substr(0, waiting.size()), waiting);
    }
}

// ConstantPlusPerByte expects 100 + 50 × 4 = 300 ms; in GapAfterLastByte, the two waiting bytes
// start the 200 ms interval, which ends the read long before the 10000 ms constant.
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
    m_clock.m_sliceStepMs = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.input);
        m_pty.Write(std::string(c.input));
        char buffer[16];
        std::fill(std::begin(buffer), std::end(buffer), 'z');
        // ReadLine returns 0 even when a byte times out; the terminator is kept and the result is
        // NUL-terminated.
        EXPECT_EQ(m_port.ReadLine(buffer, '\n', c.maxLength), 0);
        EXPECT_EQ(std::string(buffer), c.expected);
        // Leftovers such as "DEF" are drained so that the next case starts empty.
        while (m_port.BytesWaiting() > 0)
            m_port.ReadByte();
    }
}

// wine does not keep a second program off a held port (Windows does).
TEST_F(SerialPortTest, HeldDeviceDoesNotOpenTwice) {
    OpenPort();
    CSerialPort second;
    second.SetClock(&m_clock);
    // HeldPortOpensTwice tells whether the platform lets a second open of a held port succeed.
    const int expected = HeldPortOpensTwice() ? 0 : 1;
    EXPECT_EQ(second.Open(m_portIndex, 57600, 8), expected);
    EXPECT_EQ(second.m_bOpen, 1 - expected);
    second.Close();

    m_port.Close();
    // Once the first port is closed, the device opens again.
    EXPECT_EQ(second.Open(m_portIndex, 57600, 8), 0);
    EXPECT_EQ(second.m_bOpen, 1);
}

TEST_F(SerialPortTest, UnopenablePortDoesNothing) {
    for (const int port : UnopenablePortIndexes()) {
        SCOPED_TRACE(port);
        EXPECT_EQ(m_port.Open(port, 57600, 8), 1);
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
        // A closed port spends no fake time on any call.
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

TEST_F(SerialPortTest, HungUpPeerEndsReadsAndWritesAtOnce) {
    OpenPort();
    // Reads on a hung-up line must end in well under 500 ms of fake time, which is five 100 ms
    // slices.
    m_clock.m_sliceStepMs = 100;
    m_pty.HangUp();
    const double start = m_clock.NowMs();
    EXPECT_EQ(m_port.ReadByte(), 255);
    EXPECT_EQ(m_port.LastFault(), PortFault::HangUp);
    char buffer[4];
    EXPECT_EQ(m_port.Read(buffer, 4), 0);
    EXPECT_LT(m_clock.NowMs() - start, 500);

    // EIO on a pseudo-terminal, ERROR_NOT_READY under wine.
    m_port.WriteByte('x');
    EXPECT_TRUE(m_port.LastFault() == PortFault::IoError ||
                m_port.LastFault() == PortFault::HangUp);
}

// Once the line's buffers are full, a byte gives up after 2000 + 2000 ms.
TEST_F(SerialPortTest, WriteToAPeerThatDoesNotReadTimesOut) {
    OpenPort();
    m_clock.m_sliceStepMs = 1000;
    double lastStart = 0;
    // Bytes are written until the first fault, with 2^20 as a cap, and only the start of the last
    // write is kept.
    for (int i = 0; i < 1 << 20 && m_port.LastFault() == PortFault::None; ++i) {
        lastStart = m_clock.NowMs();
        m_port.WriteByte('x');
    }
    EXPECT_EQ(m_port.LastFault(), PortFault::Timeout);
    // With 1000 ms slices, exactly four slices match the 2000 + 2000 ms limit.
    EXPECT_DOUBLE_EQ(m_clock.NowMs() - lastStart, 4000);
}

TEST_F(SerialPortTest, DelaySpinsOnTheClock) {
    m_clock.m_sliceStepMs = 7;
    m_port.Delay(100);
    EXPECT_GE(m_clock.NowMs(), 100);
    EXPECT_LT(m_clock.NowMs(), 107);
    // 14 slices reach only 98 ms, so the 15th, at 105 ms, is the first to pass 100 ms; an empty
    // m_sleeps shows that Delay spins and never sleeps.
    EXPECT_EQ(m_clock.m_slices, 15);
    EXPECT_TRUE(m_clock.m_sleeps.empty());
}

} // namespace
} // namespace steprig::test
