// The endpoint on Linux: a Unix domain socket in the user's private folder.
// A lock file beside it says whether a live server owns the socket: the
// kernel drops the lock when its holder exits, also in a crash, so a socket
// without a locked lock file is stale and is replaced.
#include "control/Channel.h"

#include "control/PrivateFolderPosix.h"
#include "control/Wire.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace steprig {
namespace {

class SocketChannel : public IControlChannel {
public:
    explicit SocketChannel(int fd) : m_fd(fd) {}
    ~SocketChannel() override { close(m_fd); }

    bool Receive(std::string& into, std::size_t max) override {
        char buffer[1024];
        while (max > 0) {
            const ssize_t got = recv(m_fd, buffer, std::min(max, sizeof buffer), MSG_DONTWAIT);
            if (got > 0) {
                into.append(buffer, static_cast<std::size_t>(got));
                max -= static_cast<std::size_t>(got);
                continue;
            }
            if (got < 0 && errno == EINTR)
                continue;
            return got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
        }
        return true;
    }

    long Send(std::string_view bytes) override {
        for (;;) {
            // MSG_NOSIGNAL: a client that has gone must not end the owner
            // with SIGPIPE.
            const ssize_t put = send(m_fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            if (put >= 0)
                return static_cast<long>(put);
            if (errno == EINTR)
                continue;
            return errno == EAGAIN || errno == EWOULDBLOCK ? 0 : -1;
        }
    }

private:
    int m_fd;
};

class SocketListener : public IControlListener {
public:
    SocketListener(int fd, int lock, std::string path)
        : m_fd(fd), m_lock(lock), m_path(std::move(path)) {
        // Edge-triggered: each wake is for something new, so a connection
        // whose bytes wait for their turn does not wake the owner again and
        // again; the owner's Service() takes what is there each time.
        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        Watch(m_fd, EPOLLIN);
    }
    ~SocketListener() override {
        close(m_epoll);
        close(m_fd);
        // Removed while the lock is still held, so no new owner's socket
        // is removed by mistake.
        unlink(m_path.c_str());
        close(m_lock);
    }

    std::unique_ptr<IControlChannel> Accept() override {
        // accept() makes and frees a socket even when none waits, which
        // during a move (a Service() on every wait of the link) cost more
        // than everything else the endpoint does: it is called only after
        // the set has reported a connection, until the backlog is empty.
        epoll_event events[64];
        int n = 0;
        while ((n = epoll_wait(m_epoll, events, 64, 0)) > 0) {
            for (int i = 0; i < n; ++i)
                if (events[i].data.fd == m_fd)
                    m_waiting = true;
            if (n < 64)
                break;
        }
        while (m_waiting) {
            const int fd = accept4(m_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                // EAGAIN: the backlog is empty, the next connection reports
                // itself. Any other failure (out of descriptors) is tried
                // again at the next call.
                if (errno == EAGAIN || errno == EWOULDBLOCK)
                    m_waiting = false;
                return nullptr;
            }
            // Whatever the file modes say, only this user's processes get in.
            ucred peer{};
            socklen_t size = sizeof peer;
            if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 &&
                peer.uid == geteuid()) {
                Watch(fd, EPOLLIN | EPOLLOUT | EPOLLRDHUP);
                return std::make_unique<SocketChannel>(fd);
            }
            ControlAnswer answer;
            answer.exitCode = kExitController;
            answer.err = "Steprig's control endpoint serves only its own user.\n";
            const std::string refusal = EncodeAnswer(answer);
            (void)!send(fd, refusal.data(), refusal.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
            close(fd);
        }
        return nullptr;
    }

    void Wait(int ms) override {
        pollfd ready{m_epoll, POLLIN, 0};
        // An interrupt ends the wait early; the caller looks again.
        (void)poll(&ready, 1, ms);
    }

    int WakeDescriptor() const override { return m_epoll; }

private:
    // A closed descriptor leaves the set by itself.
    void Watch(int fd, unsigned events) {
        epoll_event event{};
        event.events = events | EPOLLET;
        event.data.fd = fd;
        epoll_ctl(m_epoll, EPOLL_CTL_ADD, fd, &event);
    }

    int m_fd;
    int m_epoll = -1;
    // The listening socket has reported a connection not yet accepted.
    // Set at first: what waited before the set was made reports nothing.
    bool m_waiting = true;
    int m_lock;
    std::string m_path;
};

ListenResult Fail(const std::string& reason) {
    ListenResult result;
    result.reason = reason;
    return result;
}

} // namespace

EndpointResult DefaultEndpoint(const std::string& program, bool create) {
    EndpointResult result;
    const std::string folder = EndpointFolderFromEnvironment(program);
    if (folder.empty()) {
        result.reason = "neither XDG_RUNTIME_DIR, /run/user, XDG_STATE_HOME nor HOME is there";
        return result;
    }
    result.ok = create ? MakePrivateFolder(folder, result.reason)
                       : CheckPrivateFolder(folder, result.reason);
    if (result.ok)
        result.where = folder;
    return result;
}

ListenResult Listen(const std::string& folder) {
    std::string reason;
    if (!CheckPrivateFolder(folder, reason))
        return Fail(reason);
    const std::string path = SocketPath(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Fail("the socket path " + path + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);

    const std::string lockPath = folder + "/control.lock";
    const int lock = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lock < 0)
        return Fail("cannot open " + lockPath + ": " + std::strerror(errno));
    if (flock(lock, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        close(lock);
        if (error == EWOULDBLOCK)
            return Fail("another Steprig already serves this user's scripts");
        return Fail("cannot lock " + lockPath + ": " + std::strerror(error));
    }
    // The lock is ours, so a socket left there is a crashed server's.
    if (unlink(path.c_str()) != 0 && errno != ENOENT) {
        const int error = errno;
        close(lock);
        return Fail("cannot replace " + path + ": " + std::strerror(error));
    }
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        const int error = errno;
        close(lock);
        return Fail(std::string("cannot make a socket: ") + std::strerror(error));
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        chmod(path.c_str(), 0600) != 0 || listen(fd, kMaxListenBacklog) != 0) {
        const int error = errno;
        close(fd);
        unlink(path.c_str());
        close(lock);
        return Fail("cannot serve at " + path + ": " + std::strerror(error));
    }
    ListenResult result;
    result.listener = std::make_unique<SocketListener>(fd, lock, path);
    return result;
}

} // namespace steprig
