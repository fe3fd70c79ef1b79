// The POSIX half of CSerialPort: termios line settings, exclusive opening and
// poll()-based transfers. The descriptor stays non-blocking; every wait is a
// poll() of at most kClockSliceMs on a deadline recomputed from the injectable
// clock, so a fake clock drives the timeouts.
// A Windows build puts its twin of this file beside it.
#include "link/SerialPort.h"

#include "link/Deadline.h"
#include "link/OpenFailurePosix.h"
#include "link/PortNames.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <linux/serial.h>
#include <optional>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace steprig {

namespace {

constexpr int kScratchSize = 1024;

// A wait of `ms` for ppoll, to the microsecond, at most kClockSliceMs: a short
// answer gap is kept to, not rounded up to a whole millisecond.
timespec WaitTime(double ms) {
    const double us = std::ceil(std::min<double>(ms, kClockSliceMs) * 1000.0);
    timespec t{};
    t.tv_sec = static_cast<time_t>(us / 1e6);
    t.tv_nsec = static_cast<long>(std::fmod(us, 1e6) * 1000.0);
    return t;
}

speed_t BaudCode(int baudRate) {
    struct Pair {
        int rate;
        speed_t code;
    };
    static const Pair table[] = {
        {1200, B1200},   {2400, B2400},   {4800, B4800},     {9600, B9600},     {19200, B19200},
        {38400, B38400}, {57600, B57600}, {115200, B115200}, {230400, B230400}, {460800, B460800},
    };
    for (const Pair& p : table)
        if (p.rate == baudRate)
            return p.code;
    return B0;
}

tcflag_t SizeFlag(int byteSize) {
    switch (byteSize) {
    case 5:
        return CS5;
    case 6:
        return CS6;
    case 7:
        return CS7;
    default:
        return CS8;
    }
}

// Raw bytes, no parity, two stop bits, no flow control of any kind. Every
// flag is set here rather than changed, so that nothing another program left
// on the line (software flow control, CR or case translation, echo, signals,
// canonical lines) can alter a byte either way. A failed call leaves the line
// as it was; like every line-setting result, it is ignored.
void SetLine(int fd, int baudRate, int byteSize) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return;
    t.c_iflag = 0;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag = SizeFlag(byteSize) | CSTOPB | CLOCAL | CREAD | (t.c_cflag & CBAUD);
    for (cc_t& c : t.c_cc)
        c = 0;
    // One byte at least, so that an empty non-blocking read fails with EAGAIN
    // and a read of 0 bytes means the line hung up.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    const speed_t code = BaudCode(baudRate);
    if (code != B0) {
        cfsetispeed(&t, code);
        cfsetospeed(&t, code);
    }
    (void)tcsetattr(fd, TCSANOW, &t);
}

// The terminal's own line discipline, not one a previous program attached
// (a network or radio protocol would take the bytes for itself).
void UseTerminalDiscipline(int fd) {
    int discipline = N_TTY;
    int current = N_TTY;
    if (ioctl(fd, TIOCGETD, &current) == 0 && current != N_TTY)
        (void)ioctl(fd, TIOCSETD, &discipline);
}

// USB adapters hold received bytes for their latency timer (16 ms by default)
// unless asked to pass them on at once; every status answer would come that
// much late. A pseudo-terminal or a driver without the setting refuses it,
// which changes nothing.
void AskLowLatency(int fd) {
    serial_struct serial{};
    if (ioctl(fd, TIOCGSERIAL, &serial) != 0)
        return;
    serial.flags |= ASYNC_LOW_LATENCY;
    (void)ioctl(fd, TIOCSSERIAL, &serial);
}

// DTR and RTS low; a pseudo-terminal refuses modem calls, which is fine.
void LowerModemLines(int fd) {
    int bits = TIOCM_DTR | TIOCM_RTS;
    (void)ioctl(fd, TIOCMBIC, &bits);
}

// An existing terminal device, held by no one else: TIOCEXCL stops further
// opens, the advisory lock catches a program that opened it first. Returns
// the descriptor, or -1 with errno telling why.
int OpenExclusive(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return -1;
    int err = 0;
    if (!isatty(fd))
        err = ENOTTY;
    else if (flock(fd, LOCK_EX | LOCK_NB) != 0)
        err = errno == EWOULDBLOCK ? EBUSY : errno;
    if (err != 0) {
        ::close(fd);
        errno = err;
        return -1;
    }
    (void)ioctl(fd, TIOCEXCL);
    return fd;
}

// A read() of nothing on a non-blocking descriptor, or a failed one: the peer
// is gone (the slave of a closed pseudo-terminal reads 0 or fails with EIO and
// polls as hung up) or the line broke.
PortFault ReadFailure(int fd, ssize_t n) {
    if (n == 0)
        return PortFault::HangUp;
    pollfd p{fd, POLLIN, 0};
    if (::poll(&p, 1, 0) > 0 && (p.revents & POLLHUP))
        return PortFault::HangUp;
    return PortFault::IoError;
}

} // namespace

int CSerialPort::Open(int portIndex, int baudRate, int byteSize) {
    Close();
    m_fault = PortFault::None;
    m_openFailure.clear();
    const std::string device = PortDeviceName(portIndex);
    const int fd = device.empty() ? -1 : OpenExclusive(device);
    if (fd < 0) {
        const int err = errno;
        m_openFailure = OpenFailureLine(err, device, "COM" + std::to_string(portIndex + 1));
        return 1;
    }
    m_hPort = fd;
    UseTerminalDiscipline(fd);
    SetLine(fd, baudRate, byteSize);
    LowerModemLines(fd);
    AskLowLatency(fd);
    m_timeouts = PortTimeouts{};
    // The controller needs the line quiet for a while; nothing is sent.
    for (int i = 0; i < 3; ++i)
        Delay(100);
    (void)tcflush(fd, TCIOFLUSH);
    Delay(300);
    DrainInput();
    m_bOpen = 1;
    return 0;
}

void CSerialPort::Close() {
    if (m_hPort >= 0) {
        // The exclusive claim outlives this descriptor on a pseudo-terminal
        // whose other side stays open: give it back so the next open works.
        (void)ioctl(m_hPort, TIOCNXCL);
        ::close(m_hPort);
    }
    m_hPort = -1;
    m_bOpen = 0;
}

// Throws away what arrived during the waits, as much as was waiting when
// asked, so a chattering line cannot keep Open busy.
void CSerialPort::DrainInput() {
    char scratch[kScratchSize];
    int left = BytesWaiting();
    while (left > 0) {
        const int chunk = left < kScratchSize ? left : kScratchSize;
        const ssize_t n = ::read(m_hPort, scratch, chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        left -= static_cast<int>(n);
    }
}

// The driver's queue goes first; what the device had already handed over
// and the flush missed is read away.
void CSerialPort::PurgeInput() {
    if (!m_bOpen)
        return;
    (void)tcflush(m_hPort, TCIFLUSH);
    DrainInput();
}

int CSerialPort::SetReadTimeouts(int constant, int multiplier, int interval) {
    if (!m_bOpen)
        return 0;
    m_timeouts.readConstant = constant;
    m_timeouts.readMultiplier = multiplier;
    m_timeouts.readInterval = interval;
    return 1;
}

int CSerialPort::BytesWaiting() {
    if (m_hPort < 0)
        return 0;
    int n = 0;
    if (ioctl(m_hPort, FIONREAD, &n) != 0)
        return 0;
    return n;
}

// Waits for `count` bytes, for the total timeout, or for the interval timeout
// after the last byte, whichever comes first. Without any timeout it takes
// only what is already waiting.
int CSerialPort::ReadBlock(char* buffer, int count, double totalMs, double intervalMs) {
    IClock& clock = Clock();
    const CDeadline total(clock, totalMs);
    const bool noWait = total.Unbounded() && intervalMs <= 0;
    std::optional<CDeadline> gap;
    int got = 0;
    while (got < count) {
        const ssize_t n = ::read(m_hPort, buffer + got, count - got);
        if (n > 0) {
            got += static_cast<int>(n);
            if (intervalMs > 0)
                gap.emplace(clock, intervalMs);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || errno != EAGAIN) {
            m_fault = ReadFailure(m_hPort, n);
            break;
        }
        if (noWait || AnyExpired(total, gap)) {
            m_fault = PortFault::Timeout;
            break;
        }
        const timespec wait = WaitTime(LeftMs(total, gap));
        pollfd p{m_hPort, POLLIN, 0};
        const int rc = ::ppoll(&p, 1, &wait, nullptr);
        if (rc < 0 && errno != EINTR) {
            m_fault = PortFault::IoError;
            break;
        }
        if (rc == 0)
            clock.SliceEnded();
        // Readable or hung up: the next read() takes the data or tells which.
    }
    return got;
}

// Writes in as many write() calls as the driver needs, within the write
// timeout; a broken line ends the transfer at once.
void CSerialPort::WriteBlock(const char* buffer, int count) {
    IClock& clock = Clock();
    const CDeadline total(clock, m_timeouts.WriteTotalMs(count));
    int done = 0;
    while (done < count) {
        const ssize_t n = ::write(m_hPort, buffer + done, count - done);
        if (n > 0) {
            done += static_cast<int>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN) {
            m_fault = PortFault::IoError;
            return;
        }
        if (total.Expired()) {
            m_fault = PortFault::Timeout;
            return;
        }
        pollfd p{m_hPort, POLLOUT, 0};
        const int rc = ::poll(&p, 1, total.SliceMs());
        if (rc < 0 && errno != EINTR) {
            m_fault = PortFault::IoError;
            return;
        }
        if (rc == 0)
            clock.SliceEnded();
    }
}

} // namespace steprig
