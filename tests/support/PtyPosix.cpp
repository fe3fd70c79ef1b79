/*
 * Plays the test's side of the line with a POSIX pseudo-terminal. The constructor makes a
 * non-blocking master and maps its slave's path to port index kTestPort, so the port under test
 * opens the slave while the test writes and reads the master. A master of -1 marks a hung-up line,
 * and every method checks it first. ReadLineSettings reads the termios settings through the master
 * to show what the port configured.
 */
#include "Pty.h"

#include "link/PortNames.h"

#include <chrono>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <termios.h>
#include <thread>
#include <unistd.h>

namespace steprig::test {

namespace {

// The index the tests map their pseudo-terminals to.
constexpr int kTestPort = 0;

} // namespace

struct Pty::Line {
    int master = -1;
};

Pty::Pty() : m_line(std::make_unique<Line>()) {
    m_line->master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_line->master < 0 || grantpt(m_line->master) != 0 || unlockpt(m_line->master) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    // The slave opens only after unlockpt has succeeded. Its path then becomes the device of the
    // test index.
    SetPortDevice(kTestPort, ptsname(m_line->master));
    m_portIndex = kTestPort;
}

Pty::~Pty() {
    HangUp();
}

bool Pty::IsOpen() const {
    return m_line->master >= 0;
}

void Pty::Write(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    // Keeps trying until every byte went out or the line was hung up. A write that takes nothing
    // waits about a millisecond and retries, so this blocks for as long as nobody drains the
    // slave.
    while (done < bytes.size() && m_line->master >= 0) {
        const ssize_t n = ::write(m_line->master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else
            ::poll(nullptr, 0, 1);
    }
}

int Pty::ReadSome(unsigned char* buffer, int size, int waitMs) {
    if (m_line->master < 0)
        return -1;
    pollfd p{m_line->master, POLLIN, 0};
    // A timeout, an error, or readiness without POLLIN (such as the slave side closing) counts as
    // no data. Only HangUp makes ReadSome return -1.
    if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN))
        return 0;
    const ssize_t n = ::read(m_line->master, buffer, static_cast<size_t>(size));
    if (n <= 0) {
        // The slave is not open (yet, or any more).
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return 0;
    }
    return static_cast<int>(n);
}

void Pty::HangUp() {
    if (m_line->master >= 0)
        ::close(m_line->master);
    // With -1 stored, a second HangUp, such as the one from the destructor, does nothing.
    m_line->master = -1;
}

bool Pty::ReadLineSettings(LineSettings* s) const {
    termios t{};
    if (m_line->master < 0 || tcgetattr(m_line->master, &t) != 0)
        return false;
    // Only 57600 baud is recognized; any other speed, or input and output speeds that differ,
    // reports -1.
    s->baud = cfgetispeed(&t) == B57600 && cfgetospeed(&t) == B57600 ? 57600 : -1;
    s->dataBits = (t.c_cflag & CSIZE) == CS8 ? 8 : (t.c_cflag & CSIZE) == CS7 ? 7 : -1;
    s->stopBits = (t.c_cflag & CSTOPB) ? 2 : 1;
    s->parity = (t.c_cflag & PARENB) != 0;
    s->hardwareFlow = (t.c_cflag & CRTSCTS) != 0;
    s->softwareFlow = (t.c_iflag & (IXON | IXOFF)) != 0;
    // raw needs CLOCAL and CREAD set, no CR-to-NL or stripping on input, no canonical mode, echo,
    // signals or extended input, and no output processing.
    s->raw = (t.c_cflag & CLOCAL) && (t.c_cflag & CREAD) && !(t.c_iflag & (ICRNL | ISTRIP)) &&
             !(t.c_lflag & (ICANON | ECHO | ISIG | IEXTEN)) && !(t.c_oflag & OPOST);
    return true;
}

std::vector<int> UnopenablePortIndexes() {
    // Missing, and a device that is no terminal.
    SetPortDevice(7, "/nonexistent/ttyS99");
    SetPortDevice(8, "/dev/null");
    // Both mappings replace whatever indexes 7 and 8 were mapped to before.
    return {7, 8};
}

bool HeldPortOpensTwice() {
    return false;
}

} // namespace steprig::test
