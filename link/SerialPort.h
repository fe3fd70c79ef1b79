// One serial port with the line settings and timeouts the stepper controller
// needs, and blocking byte and block transfers. The program has one of them,
// g_port; the controller link is its only user.
//
// The transfers fold every failure into their plain results (ReadByte gives
// 255 for "nothing read"); LastFault() tells what the last transfer met, so
// the link can give up on a dead line at once. Every wait runs on the
// injectable clock and tells it SliceEnded() at least every kClockSliceMs.
#pragma once

#include "link/Clock.h"
#include "link/PortTimeouts.h"

#include <string>

namespace steprig {

class CSerialPort {
public:
    CSerialPort() = default;
    ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens the device of PortDeviceName(portIndex), exclusively, raw, with
    // byteSize data bits, no parity, two stop bits, no flow control, DTR and
    // RTS low; waits, purges and drains the input. Returns 1 when the device
    // cannot be opened, 0 otherwise; callers test m_bOpen.
    int Open(int portIndex, int baudRate, int byteSize);
    // After a failed Open: one line that says why, naming the device; empty
    // when the platform gives no reason.
    const std::string& OpenFailure() const { return m_openFailure; }
    void Close();

    void WriteByte(char b);
    // Writes `count` bytes as one transfer under one write timeout.
    void Write(const char* buffer, int count);
    // One byte 0 ... 255; 255 when nothing was read (timeout, hang-up, closed).
    int ReadByte();
    // Reads up to `count` bytes within the read timeouts. Nonzero unless the
    // port is closed or the line failed.
    int Read(char* buffer, int count);
    // Up to `count` bytes that follow closely on what was just read: what is
    // waiting, then what more arrives within gapMs, kept to the fraction of
    // a millisecond (a gap of 0 takes only what is waiting). Returns how
    // many came. Running out of them is no fault; LastFault() tells only of
    // a broken line.
    int ReadFollowing(char* buffer, int count, double gapMs);
    // One WriteByte per character up to the terminating zero.
    void WriteString(const char* text);
    // Reads bytes into `buffer` (maxLength + 1 characters) until `terminator`
    // (kept) or maxLength bytes, then terminates the text. Returns 0, or -1
    // with an empty text when the port is closed.
    int ReadLine(char* buffer, char terminator, int maxLength);
    // Busy wait on the clock, telling it SliceEnded() on each turn.
    void Delay(int milliseconds);
    // Replaces the read timeouts, keeps the write timeouts. Nonzero when
    // applied; 0 when the port is closed.
    int SetReadTimeouts(int constant, int multiplier, int interval);
    // Bytes waiting in the driver's input queue.
    int BytesWaiting();
    // Throws away what is waiting in the input, as the purge during Open
    // does for the input queue (PurgeComm with PURGE_RXCLEAR on Windows), so
    // that the next read takes only what arrives after it. Nothing while
    // the port is closed.
    void PurgeInput();

    // The clock for every wait; nullptr selects RealClock().
    void SetClock(IClock* clock);
    PortFault LastFault() const { return m_fault; }

    int m_bOpen = 0;

private:
    IClock& Clock() const;
    // The platform's transfers; they set m_fault. A read waits at most
    // totalMs (negative: no bound) and, once a byte has come, intervalMs
    // after each byte (0 or less: no bound); with neither it takes only
    // what is waiting. A write runs under the write timeouts.
    int ReadBlock(char* buffer, int count, double totalMs, double intervalMs);
    void WriteBlock(const char* buffer, int count);
    void DrainInput();

    int m_hPort = -1;
    PortTimeouts m_timeouts;
    IClock* m_clock = nullptr;
    PortFault m_fault = PortFault::None;
    std::string m_openFailure;
};

} // namespace steprig
