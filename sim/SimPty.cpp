/*
 * Opens a pseudo-terminal pair and keeps both ends open, setting both to raw 57600 8N2. The master
 * is made non-blocking and close-on-exec. An inotify watch on the slave path reports when a client
 * closes the slave, so its exclusive claim can be dropped. Close releases all three descriptors.
 */
#include "sim/SimPty.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace steprig {

namespace {

// 8 data bits, no parity, 2 stop bits at 57600 baud, no processing at all.
void MakeRaw(int fd) {
    termios tio{};
    // If the attributes cannot be read, the terminal is left as it is.
    if (tcgetattr(fd, &tio) != 0)
        return;
    cfmakeraw(&tio);
    tio.c_cflag |= CSTOPB | CLOCAL | CREAD;
    cfsetispeed(&tio, B57600);
    cfsetospeed(&tio, B57600);
    tcsetattr(fd, TCSANOW, &tio);
}

std::string Failure(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

} // namespace

bool SimPty::Open(std::string& error) {
    // Releases descriptors from an earlier Open, so reopening does not leak them.
    Close();
    m_nMaster = posix_openpt(O_RDWR | O_NOCTTY);
    if (m_nMaster < 0) {
        error = Failure("posix_openpt");
        return false;
    }
    if (grantpt(m_nMaster) != 0 || unlockpt(m_nMaster) != 0) {
        error = Failure("grantpt/unlockpt");
        Close();
        return false;
    }
    const char* name = ptsname(m_nMaster);
    if (!name) {
        error = Failure("ptsname");
        Close();
        return false;
    }
    m_strSlave = name;
    // This slave descriptor is the pty's own and stays open, unlike a client's.
    m_nSlave = open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_nSlave < 0) {
        error = Failure(name);
        Close();
        return false;
    }
    fcntl(m_nMaster, F_SETFD, FD_CLOEXEC);
    fcntl(m_nMaster, F_SETFL, fcntl(m_nMaster, F_GETFL) | O_NONBLOCK);
    MakeRaw(m_nMaster);
    MakeRaw(m_nSlave);
    WatchCloses();
    return true;
}

void SimPty::WatchCloses() {
    m_nWatch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_nWatch < 0)
        return;
    // If the watch fails, m_nWatch stays -1 and client closes simply go unnoticed.
    if (inotify_add_watch(m_nWatch, m_strSlave.c_str(), IN_CLOSE_WRITE | IN_CLOSE_NOWRITE) < 0) {
        close(m_nWatch);
        m_nWatch = -1;
    }
}

void SimPty::OnClientClosed() {
    char events[4096];
    // Reads the watch until it is empty, because it is non-blocking. Otherwise it would stay
    // readable and wake the server again.
    while (m_nWatch >= 0 && read(m_nWatch, events, sizeof events) > 0) {
    }
    if (m_nSlave >= 0)
        ioctl(m_nSlave, TIOCNXCL);
}

void SimPty::Close() {
    if (m_nWatch >= 0)
        close(m_nWatch);
    m_nWatch = -1;
    if (m_nSlave >= 0)
        close(m_nSlave);
    if (m_nMaster >= 0)
        close(m_nMaster);
    m_nSlave = -1;
    m_nMaster = -1;
}

} // namespace steprig
