#include "ControllerPeer.h"

#include "HexBytes.h"

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace steprig::test {

namespace {

constexpr unsigned char kChannelA = 0x40;
constexpr unsigned char kChannelB = 0xC0;
constexpr unsigned char kStatus = 'S';
constexpr unsigned char kSpeed = 'V';
constexpr unsigned char kStep = 's';

} // namespace

ControllerPeer::ControllerPeer() {
    m_master = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        std::abort();
    m_slavePath = ptsname(m_master);
    m_slave = ::open(m_slavePath.c_str(), O_RDWR | O_NOCTTY);
    m_thread = std::thread([this] { Run(); });
}

ControllerPeer::~ControllerPeer() {
    m_stop = true;
    m_thread.join();
    ::close(m_slave);
    ::close(m_master);
}

void ControllerPeer::Run() {
    while (!m_stop) {
        pollfd p{m_master, POLLIN, 0};
        if (::poll(&p, 1, 5) <= 0 || !(p.revents & POLLIN)) {
            ++m_passes;
            continue;
        }
        unsigned char buffer[256];
        const ssize_t n = ::read(m_master, buffer, sizeof buffer);
        for (ssize_t i = 0; i < n; ++i)
            Take(buffer[i]);
        ++m_passes;
    }
}

// Address byte, command byte, and for speed and step one argument; on
// channel B every byte after the address carries bit 7.
void ControllerPeer::Take(unsigned char b) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bytes.push_back(b);
    }
    if (m_pending == 2) {
        m_command = b & 0x7F;
        m_pending = (m_command == kSpeed || m_command == kStep) ? 1 : 0;
        if (m_command == kStatus && !m_silent) {
            const unsigned char done = 0;
            if (::write(m_master, &done, 1) != 1)
                std::perror("peer answer");
        }
        return;
    }
    if (m_pending == 1) {
        m_pending = 0;
        return;
    }
    if (b == kChannelA || b == kChannelB)
        m_pending = 2;
}

// The line holds no byte, and the reader has ended a pass that began after
// it found none: every byte the port wrote before has been taken. Bounded,
// so that a reader that never gets the processor fails the test instead of
// hanging it.
void ControllerPeer::Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < end) {
        int pending = 0;
        if (::ioctl(m_master, FIONREAD, &pending) == 0 && pending == 0) {
            // The pass under way may hold bytes read but not yet taken.
            const unsigned long target = m_passes + 2;
            while (m_passes < target && std::chrono::steady_clock::now() < end)
                ::usleep(1000);
            if (::ioctl(m_master, FIONREAD, &pending) == 0 && pending == 0)
                return;
        }
        ::usleep(1000);
    }
}

std::vector<unsigned char> ControllerPeer::Bytes() {
    // The last answer's query may still be in flight from the port.
    ::usleep(20000);
    Settle();
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bytes;
}

std::string ControllerPeer::Hex() {
    return test::Hex(Bytes());
}

std::vector<SeenMove> ControllerPeer::Moves() {
    const std::vector<unsigned char> bytes = Bytes();
    std::vector<SeenMove> moves;
    int sign = 1;
    for (size_t i = 0; i + 1 < bytes.size(); ++i) {
        if (bytes[i] != kChannelA && bytes[i] != kChannelB)
            continue;
        const int channel = bytes[i] == kChannelA ? 0 : 2;
        const unsigned char c = bytes[i + 1] & 0x7F;
        if (c == 'm' || c == 'M')
            moves.push_back({channel + (c == 'M' ? 1 : 0), 0});
        else if (c == 'D' || c == 'd')
            sign = c == 'd' ? -1 : 1;
        else if (c == kStep && i + 2 < bytes.size() && !moves.empty())
            moves.back().steps += sign * (bytes[i + 2] & 0x7F);
        i += (c == kStep || c == kSpeed) ? 2 : 1;
    }
    return moves;
}

void ControllerPeer::Forget() {
    Bytes();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bytes.clear();
}

} // namespace steprig::test
