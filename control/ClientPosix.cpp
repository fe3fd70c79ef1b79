// The client's connection on Linux. It checks the server's credentials as
// the server checks the client's: only a process of this user is believed.
#include "control/ClientChannel.h"

#include "control/PrivateFolderPosix.h"

#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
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

// Waits for a connect in progress to finish; 0 or the error.
int FinishConnect(int fd, int timeoutMs) {
    pollfd ready{fd, POLLOUT, 0};
    const int n = poll(&ready, 1, timeoutMs);
    if (n == 0)
        return ETIMEDOUT;
    if (n < 0)
        return errno;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0)
        return errno;
    return error;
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
    int error = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = errno;
        // A full backlog: the server is there but slow to accept.
        if (error == EAGAIN || error == EINPROGRESS)
            error = FinishConnect(fd, timeoutMs);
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
    return ConnectResult{std::make_unique<SocketClient>(fd), false, ""};
}

} // namespace steprig
