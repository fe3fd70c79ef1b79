// The Win32 port against a line whose settings another program spoiled: the
// fields the port does not name would otherwise keep what that program set.
#include "FakeClock.h"
#include "Pty.h"
#include "link/PortNames.h"
#include "link/SerialPort.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>
#include <windows.h>

namespace steprig::test {
namespace {

// Opens COM<index+1> as another program would and leaves every setting that
// breaks a raw byte line switched on.
void SpoilLine(int portIndex) {
    const std::wstring name = L"\\\\.\\COM" + std::to_wstring(portIndex + 1);
    const HANDLE h = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DCB dcb{};
    dcb.DCBlength = sizeof dcb;
    ASSERT_TRUE(GetCommState(h, &dcb));
    dcb.BaudRate = 9600;
    dcb.ByteSize = 7;
    dcb.Parity = EVENPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.fParity = TRUE;
    dcb.fNull = TRUE;
    dcb.fAbortOnError = TRUE;
    dcb.fErrorChar = TRUE;
    dcb.ErrorChar = '?';
    dcb.fOutX = TRUE;
    dcb.fInX = TRUE;
    dcb.fTXContinueOnXoff = FALSE;
    dcb.fDsrSensitivity = TRUE;
    dcb.fOutxCtsFlow = TRUE;
    dcb.fOutxDsrFlow = TRUE;
    dcb.fDtrControl = DTR_CONTROL_HANDSHAKE;
    dcb.fRtsControl = RTS_CONTROL_HANDSHAKE;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    EXPECT_TRUE(SetCommState(h, &dcb));
    CloseHandle(h);
}

TEST(SerialPortWin32Test, SpoiledLineStillCarriesEveryByteValueBothWays) {
    Pty pty;
    SpoilLine(pty.PortIndex());
    FakeClock clock;
    CSerialPort port;
    port.SetClock(&clock);
    ASSERT_EQ(port.Open(pty.PortIndex(), 57600, 8), 0);

    LineSettings line;
    ASSERT_TRUE(pty.ReadLineSettings(&line));
    EXPECT_EQ(line.baud, 57600);
    EXPECT_EQ(line.dataBits, 8);
    EXPECT_FALSE(line.parity);
    EXPECT_FALSE(line.hardwareFlow);
    EXPECT_FALSE(line.softwareFlow);

    std::vector<unsigned char> all;
    for (int b = 0; b < 256; ++b)
        all.push_back(static_cast<unsigned char>(b));
    port.Write(reinterpret_cast<const char*>(all.data()), static_cast<int>(all.size()));
    EXPECT_EQ(Hex(pty.ReadAvailable(200)), Hex(all));

    pty.Write(all);
    std::vector<unsigned char> got;
    for (size_t i = 0; i < all.size(); ++i)
        got.push_back(static_cast<unsigned char>(port.ReadByte()));
    EXPECT_EQ(Hex(got), Hex(all));
    EXPECT_EQ(port.LastFault(), PortFault::None);
    port.Close();
    ClearPortDevices();
}

} // namespace
} // namespace steprig::test
