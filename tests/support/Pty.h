// The far end of a serial line, played by a test: the port under test opens
// the line through PortIndex(), the test reads and writes the other side.
// POSIX: a pseudo-terminal; the port opens its slave, the test holds the
// master. Windows (under wine): a Linux pseudo-terminal mapped to a COM port
// of the wine prefix, whose master socat relays to a local TCP connection
// that the test holds; closing that connection hangs the line up.
#pragma once

#include "HexBytes.h"

#include <memory>
#include <string>
#include <vector>

namespace steprig::test {

// The line as the system reports its settings.
struct LineSettings {
    int baud = 0;
    int dataBits = 0;
    int stopBits = 0;
    bool parity = true;
    bool hardwareFlow = true;
    bool softwareFlow = true;
    bool raw = false; // bytes pass unchanged: no echo, no translation
};

class Pty {
public:
    Pty();
    ~Pty();
    Pty(const Pty&) = delete;
    Pty& operator=(const Pty&) = delete;

    // The port index that opens this line (mapping it first where needed).
    int PortIndex() const { return m_portIndex; }
    bool IsOpen() const;
    void Write(const std::vector<unsigned char>& bytes);
    void Write(const std::string& bytes);
    // Reads what arrives within `waitMs` of real time after the last byte.
    std::vector<unsigned char> ReadAvailable(int waitMs = 50);
    // Up to `size` bytes within `waitMs` of real time; 0 when none came, -1
    // once the line is closed.
    int ReadSome(unsigned char* buffer, int size, int waitMs);
    // Closes this side: the port's side sees a hang-up.
    void HangUp();
    // The line's current settings; false when they cannot be read.
    bool ReadLineSettings(LineSettings* settings) const;

private:
    struct Line; // the platform's side of the line
    std::unique_ptr<Line> m_line;
    int m_portIndex = 0;
};

// Port indexes that name no line that opens (each mapped first where needed).
std::vector<int> UnopenablePortIndexes();

// Whether a second open of a port that is held already succeeds: never on
// Linux (exclusive open) nor Windows (share mode 0); wine lets it through.
bool HeldPortOpensTwice();

} // namespace steprig::test
