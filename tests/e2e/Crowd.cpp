/*
 * Crowd loads a server's Unix socket at folder/control from several threads until it is destroyed.
 * Each Loop thread connects and hangs up again and again. One Pipeline thread opens up to
 * `pipelines` connections and writes the same block of encoded status requests on each, never
 * reading an answer. All threads poll the shared atomic m_end, so construction starts the load and
 * the destructor, which sets it and joins, stops it.
 */
#include "Crowd.h"

#include "control/Wire.h"

#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace steprig::e2e {
namespace {

// Any connect failure closes the socket and yields -1. The socket is non-blocking, so later sends
// return at once instead of waiting.
int ConnectTo(const std::string& path) {
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // Copies at most size-1 bytes into the zeroed address, so the path stays NUL-terminated; a
    // longer path is cut short.
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

} // namespace

Crowd::Crowd(const std::string& folder, int loops, int pipelines, int requests)
    : m_path(folder + "/control") {
    for (int k = 0; k < loops; ++k)
        m_threads.emplace_back([this] { Loop(); });
    if (pipelines > 0)
        m_threads.emplace_back([this, pipelines, requests] { Pipeline(pipelines, requests); });
}

Crowd::~Crowd() {
    // Set before joining so each thread's loop sees it and returns; without it, join would wait
    // forever.
    m_end = true;
    for (std::thread& t : m_threads)
        t.join();
}

void Crowd::Loop() {
    while (!m_end) {
        const int fd = ConnectTo(m_path);
        if (fd >= 0)
            close(fd);
    }
}

void Crowd::Pipeline(int connections, int requests) {
    ControlRequest status;
    status.folder = "/";
    status.method = "status";
    std::string all;
    for (int k = 0; k < requests; ++k)
        all += EncodeRequest(status);
    std::vector<int> fds;
    std::vector<std::size_t> sent;
    // Failed connects are skipped, so fds may hold fewer than `connections`; sent[k] counts the
    // bytes fds[k] has taken.
    for (int k = 0; k < connections && !m_end; ++k) {
        const int fd = ConnectTo(m_path);
        if (fd < 0)
            continue;
        fds.push_back(fd);
        sent.push_back(0);
    }
    // What the server takes of each, as it takes it; answers stay unread.
    while (!m_end) {
        bool more = false;
        for (std::size_t k = 0; k < fds.size(); ++k) {
            if (sent[k] == all.size())
                continue;
            const ssize_t n = send(fds[k], all.data() + sent[k], all.size() - sent[k],
                                   MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0)
                sent[k] += static_cast<std::size_t>(n);
            more = more || sent[k] < all.size();
        }
        // Leaves once every connection has taken the whole block.
        if (!more)
            break;
        poll(nullptr, 0, 5);
    }
    // Holds the connections open, answers unread, until the crowd ends.
    while (!m_end)
        poll(nullptr, 0, 20);
    for (const int fd : fds)
        close(fd);
}

} // namespace steprig::e2e
