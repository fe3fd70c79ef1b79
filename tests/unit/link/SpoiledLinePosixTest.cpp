// A port opened on a terminal that another program left in interactive
// settings still carries every byte value unchanged, both ways.
#include "FakeClock.h"
#include "Pty.h"
#include "SpoiledLine.h"
#include "link/PortNames.h"
#include "link/SerialPort.h"

#include <gtest/gtest.h>

#include <vector>

namespace steprig::test {
namespace {

std::vector<unsigned char> EveryByteValue() {
    std::vector<unsigned char> bytes;
    for (int b = 0; b < 256; ++b)
        bytes.push_back(static_cast<unsigned char>(b));
    return bytes;
}

TEST(SpoiledLineTest, EveryByteValuePassesBothWays) {
    Pty pty;
    ASSERT_TRUE(SpoilLine(PortDeviceName(pty.PortIndex())));
    FakeClock clock;
    CSerialPort port;
    port.SetClock(&clock);
    ASSERT_EQ(port.Open(pty.PortIndex(), 57600, 8), 0);
    ASSERT_EQ(port.m_bOpen, 1);
    const std::vector<unsigned char> bytes = EveryByteValue();

    port.Write(reinterpret_cast<const char*>(bytes.data()), static_cast<int>(bytes.size()));
    EXPECT_EQ(Hex(pty.ReadAvailable()), Hex(bytes));

    pty.Write(bytes);
    std::vector<unsigned char> got;
    for (size_t i = 0; i < bytes.size() && port.LastFault() == PortFault::None; ++i)
        got.push_back(static_cast<unsigned char>(port.ReadByte()));
    EXPECT_EQ(Hex(got), Hex(bytes));
    EXPECT_EQ(port.LastFault(), PortFault::None);
    // What the port received did not come back to the sender: no echo.
    EXPECT_EQ(Hex(pty.ReadAvailable(20)), "");
    LineSettings line;
    ASSERT_TRUE(pty.ReadLineSettings(&line));
    EXPECT_TRUE(line.raw);
    EXPECT_FALSE(line.softwareFlow);
    EXPECT_FALSE(line.parity);
    port.Close();
    ClearPortDevices();
}

} // namespace
} // namespace steprig::test
