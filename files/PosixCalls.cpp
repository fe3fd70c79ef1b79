/*
 * Implements the POSIX helpers that FileReplacePosix.cpp calls: error text, splitting a path into
 * folder and name, a write loop, an open that sets close-on-exec and retries on EINTR, and a
 * folder fsync. ReplaceFromTemporary chains them in a fixed order: WriteAll and fsync on the
 * temporary file, close, rename over the target, then SyncFolder on the target's folder.
 */
#include "files/PosixCalls.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace steprig {

std::string SystemReason(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    // "notes.txt" gives ".", "/notes.txt" gives "/" (slash at 0), and "a/b/notes.txt" gives "a/b".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A zero-byte write of a non-empty request sets no errno, so EIO is set to give the caller
        // a reason.
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int OpenRetrying(const char* path, int flags, mode_t mode) {
    for (;;) {
        const int fd = ::open(path, flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

bool SyncFolder(const std::string& folder) {
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    // errno is saved so that close cannot overwrite fsync's error; it is restored before
    // returning.
    const int err = errno;
    ::close(fd);
    errno = err;
    return ok;
}

FileResult ReplaceFromTemporary(int fd, const std::string& temp, const std::string& target,
                                const std::string& bytes) {
    const auto fail = [&](const std::string& name, int err) {
        ::unlink(temp.c_str());
        return FileResult::Failed(SystemReason(name.c_str(), err));
    };
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        return fail(temp, err);
    }
    // An EINTR from close still counts as closed; the descriptor is not closed again.
    if (::close(fd) != 0 && errno != EINTR)
        return fail(temp, errno);
    // A failed rename also goes through fail, so the temporary file is removed and the target
    // stays as it was.
    if (std::rename(temp.c_str(), target.c_str()) != 0)
        return fail(target, errno);
    // The rename is durable only once the folder is.
    const std::string folder = FolderOf(target);
    // The target already holds the new contents here, and the temporary name is gone, so nothing
    // is unlinked.
    if (!SyncFolder(folder))
        return FileResult::Failed(SystemReason(folder.c_str(), errno));
    return {};
}

} // namespace steprig
