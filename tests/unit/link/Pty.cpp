/*
 * Opens a nonblocking pseudo-terminal master and keeps its slave path, so that the code under test
 * can open the slave while the test writes bytes to the master and drains bytes from it. The
 * master stays open until HangUp or the destructor closes it. Bytes and Hex convert between
 * space-separated hex words and byte vectors, so tests can state expected bytes and print
 * mismatches readably.
 */
#include "Pty.h"

#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace steprig::test {

CPty::CPty() {
    // O_NONBLOCK lets Write and ReadAvailable wait only through poll, and O_NOCTTY keeps the test
    // process from taking this terminal as its controlling terminal.
    m_master = posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (m_master < 0 || grantpt(m_master) != 0 || unlockpt(m_master) != 0)
        throw std::runtime_error("cannot make a pseudo-terminal");
    // ptsname returns static storage, so the path is copied into a string.
    m_slavePath = ptsname(m_master);
}

CPty::~CPty() {
    HangUp();
}

void CPty::Write(const std::vector<unsigned char>& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(m_master, bytes.data() + done, bytes.size() - done);
        if (n > 0)
            done += static_cast<size_t>(n);
        else
            ::poll(nullptr, 0, 1);
    }
}

void CPty::Write(const std::string& bytes) {
    Write(std::vector<unsigned char>(bytes.begin(), bytes.end()));
}

std::vector<unsigned char> CPty::ReadAvailable(int waitMs) {
    std::vector<unsigned char> out;
    for (;;) {
        pollfd p{m_master, POLLIN, 0};
        // The wait restarts each round, so it counts from the last chunk read.
        if (::poll(&p, 1, waitMs) <= 0 || !(p.revents & POLLIN))
            return out;
        unsigned char buf[256];
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n <= 0)
            return out;
        out.insert(out.end(), buf, buf + n);
    }
}

void CPty::HangUp() {
    if (m_master >= 0)
        ::close(m_master);
    m_master = -1;
}

std::vector<unsigned char> Bytes(const std::string& hex) {
    std::istringstream in(hex);
    std::vector<unsigned char> out;
    std::string word;
    while (in >> word)
        out.push_back(static_cast<unsigned char>(std::stoul(word, nullptr, 16)));
    return out;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    std::string out;
    char buf[4];
    for (const unsigned char b : bytes) {
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

} // namespace steprig::test
