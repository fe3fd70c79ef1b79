// The platform-neutral half of CSerialPort: byte and text transfers built on
// the platform's block transfers, and the busy Delay.
#include "link/SerialPort.h"

namespace steprig {

CSerialPort::~CSerialPort() {
    Close();
}

void CSerialPort::SetClock(IClock* clock) {
    m_clock = clock;
}

IClock& CSerialPort::Clock() const {
    return m_clock ? *m_clock : RealClock();
}

void CSerialPort::WriteByte(char b) {
    Write(&b, 1);
}

void CSerialPort::Write(const char* buffer, int count) {
    m_fault = PortFault::None;
    if (!m_bOpen || !buffer || count <= 0)
        return;
    WriteBlock(buffer, count);
}

int CSerialPort::ReadByte() {
    char b = static_cast<char>(0xFF);
    Read(&b, 1);
    return static_cast<unsigned char>(b);
}

int CSerialPort::Read(char* buffer, int count) {
    m_fault = PortFault::None;
    if (!m_bOpen || !buffer)
        return 0;
    if (count <= 0)
        return 1;
    ReadBlock(buffer, count, m_timeouts.ReadTotalMs(count), m_timeouts.readInterval);
    return m_fault == PortFault::IoError || m_fault == PortFault::HangUp ? 0 : 1;
}

// The platform's read under a short bound of its own; the port's timeouts
// stay as they were set.
int CSerialPort::ReadFollowing(char* buffer, int count, double gapMs) {
    m_fault = PortFault::None;
    if (!m_bOpen || !buffer || count <= 0)
        return 0;
    const int got =
        gapMs > 0 ? ReadBlock(buffer, count, gapMs, gapMs) : ReadBlock(buffer, count, -1, 0);
    if (m_fault == PortFault::Timeout)
        m_fault = PortFault::None;
    return got;
}

void CSerialPort::WriteString(const char* text) {
    if (!text)
        return;
    for (; *text; ++text)
        WriteByte(*text);
}

int CSerialPort::ReadLine(char* buffer, char terminator, int maxLength) {
    if (!buffer)
        return -1;
    if (!m_bOpen) {
        buffer[0] = '\0';
        return -1;
    }
    // A zero length leaves room for the terminating zero only.
    int i = 0;
    while (i < maxLength) {
        const char c = static_cast<char>(ReadByte());
        buffer[i++] = c;
        if (c == terminator)
            break;
    }
    buffer[i] = '\0';
    return 0;
}

void CSerialPort::Delay(int milliseconds) {
    IClock& clock = Clock();
    const double end = clock.NowMs() + milliseconds;
    while (clock.NowMs() < end)
        clock.SliceEnded();
}

} // namespace steprig
