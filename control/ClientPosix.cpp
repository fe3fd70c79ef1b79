// The client's connection on Linux. It checks the server's credentials as
// the server checks the client's: only a process of this user is believed.
#include "control/ClientChannel.h"

#include "control/PrivateFolderPosix.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace steprig {
namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

class SocketClient : public IClientChannel {
public:
    explicit SocketClient(int fd) : m_fd(fd) {}
    ~SocketClient() override { close(m_fd); }

    bool SendAll(std::string_view bytes, std::string& reason) override {
        while (!bytes.empty()) {
            const ssize_t put = send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (put < 0 && errno == EINTR)
                continue;
            if (put < 0 && errno == EAGAIN) {
                pollfd ready{m_fd, POLLOUT, 0};
                if (poll(&ready, 1, 1000) < 0 && errno != EINTR) {
                    reason = ErrorText(errno);
                    return false;
                }
                continue;
            }
            if (put < 0) {
                reason = ErrorText(errno);
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(put));
        }
        return true;
    }

    Wait Receive(std::string& into, int ms, std::string& reason) override {
        pollfd ready{m_fd, POLLIN, 0};
        const int n = poll(&ready, 1, ms);
        if (n < 0) {
            if (errno == EINTR)
                return Wait::kNothingYet;
            reason = ErrorText(errno);
            return Wait::kError;
        }
        if (n == 0)
            return Wait::kNothingYet;
        char buffer[4096];
        const ssize_t got = recv(m_fd, buffer, sizeof buffer, MSG_DONTWAIT);
        if (got > 0) {
            into.append(buffer, static_cast<std::size_t>(got));
            return Wait::kData;
        }
        if (got == 0)
            return Wait::kEnd;
        if (errno == EINTR || errno == EAGAIN)
            return Wait::kNothingYet;
        reason = ErrorText(errno);
        return Wait::kError;
    }

private:
    int m_fd;
};

ConnectResult Absent(const std::string& reason) {
    ConnectResult result;
    result.absent = true;
    result.reason = reason;
    return result;
}

ConnectResult Failed(const std::string& reason) {
    ConnectResult result;
    result.reason = reason;
    return result;
}

// Connects, waiting while the server's backlog is full (a Unix socket says
// EAGAIN then, and connects nothing); 0 or the error, EAGAIN when the
// backlog stayed full for timeoutMs.
int ConnectWithin(int fd, const sockaddr_un& address, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
            return 0;
        const int error = errno;
        if (error == EINTR)
            continue;
        if (error != EAGAIN)
            return error;
        if (std::chrono::steady_clock::now() >= end)
            return EAGAIN;
        // Short: clients connecting in a loop take every place that frees.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

} // namespace

ConnectResult ConnectTo(const std::string& folder, int timeoutMs) {
    const std::string path = SocketPath(folder);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    if (path.size() >= sizeof address.sun_path)
        return Absent("the socket path " + path + " is too long");
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return Failed("cannot make a socket: " + ErrorText(errno));
    const int error = ConnectWithin(fd, address, timeoutMs);
    if (error == EAGAIN) {
        close(fd);
        // The folder is this user's own, so the socket in it is too: a
        // server of this user that takes no more connections now.
        ConnectResult result;
        result.busy = true;
        result.reason = "the running Steprig at " + path + " takes no more connections now";
        return result;
    }
    if (error != 0) {
        close(fd);
        // No socket, or a stale one nobody listens on: nothing serves.
        if (error == ENOENT || error == ECONNREFUSED || error == ETIMEDOUT || error == ENOTDIR)
            return Absent(path + ": " + ErrorText(error));
        return Failed("cannot reach the running Steprig at " + path + ": " + ErrorText(error));
    }
    ucred peer{};
    socklen_t size = sizeof peer;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &size) != 0 || peer.uid != geteuid()) {
        close(fd);
        return Failed("the endpoint at " + path + " is served by another user; not used");
    }
    ConnectResult result;
    result.channel = std::make_unique<SocketClient>(fd);
    return result;
}

} // namespace steprig
