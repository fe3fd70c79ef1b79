// A pipe to itself: the ring is a byte, and poll() waits on it beside the
// endpoint's descriptor.
#include "rig/Doorbell.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace steprig {

struct Doorbell::Handles {
    int read = -1;
    int write = -1;
};

Doorbell::Doorbell() : m_handles(new Handles) {
    int fds[2];
    if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
        m_handles->read = fds[0];
        m_handles->write = fds[1];
    }
}

Doorbell::~Doorbell() {
    if (m_handles->read >= 0)
        close(m_handles->read);
    if (m_handles->write >= 0)
        close(m_handles->write);
    delete m_handles;
}

void Doorbell::Ring() {
    const char b = 1;
    // A full pipe has rung already.
    while (write(m_handles->write, &b, 1) < 0 && errno == EINTR) {
    }
}

void Doorbell::Wait(int ms, int descriptor) {
    pollfd fds[2] = {{m_handles->read, POLLIN, 0}, {descriptor, POLLIN, 0}};
    const int n = poll(fds, descriptor >= 0 ? 2 : 1, ms);
    if (n <= 0 || !(fds[0].revents & POLLIN))
        return;
    char drain[64];
    while (read(m_handles->read, drain, sizeof drain) > 0) {
    }
}

} // namespace steprig
