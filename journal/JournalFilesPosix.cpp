// The POSIX twin of JournalFiles: flock for the lock, fdatasync for each
// appended record, fsync of file and folder around a rename for a replace.
#include "journal/JournalFiles.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {

namespace {

// Builds "what: text" from an error number the caller passes in; callers save errno before a close
// or unlink that could overwrite it.
std::string SystemReason(const char* what, int err) {
    return std::string(what) + ": " + std::strerror(err);
}

// Names the folder to sync after a rename: "log" with no slash gives ".", "/log" gives "/", and
// "/a/b/log" gives "/a/b".
std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Loops because write may store fewer bytes than asked, and EINTR restarts the same remainder. A
// zero return would loop forever, so it becomes a failure with errno set to EIO, which gives
// SystemReason a reason to print.
bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Retries an open cut short by a signal; O_CLOEXEC keeps the descriptor, and so a lock on it, from
// passing into programs started with exec.
int OpenRetrying(const char* path, int flags, mode_t mode = 0) {
    for (;;) {
        const int fd = ::open(path, flags | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EINTR)
            return fd;
    }
}

// fsync needs a descriptor, so the folder is opened read-only; syncing it makes its entries, such
// as a rename, durable.
bool SyncFolder(const std::string& folder) {
    const int fd = OpenRetrying(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

} // namespace

std::string DefaultStateFolder() {
    // A relative XDG_STATE_HOME is not used: it would move with the working
    // folder.
    const char* state = std::getenv("XDG_STATE_HOME");
    // XDG_STATE_HOME comes first, then HOME; both must be absolute. For example,
    // XDG_STATE_HOME=/var/st gives "/var/st/Steprig".
    if (state && state[0] == '/')
        return std::string(state) + "/Steprig";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state/Steprig";
    return {};
}

// Tries each prefix that ends before a slash, then the whole path: "/a/b" tries "/a", then "/a/b".
// Starting at 1 keeps a leading slash from giving an empty prefix. EEXIST is passed over, so the
// stat below checks that the whole path really is a folder, because EEXIST also comes when a plain
// file has that name.
FileResult MakeFolders(const std::string& folder) {
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return FileResult::Failed(SystemReason(part.c_str(), errno));
    }
    struct stat st;
    if (::stat(folder.c_str(), &st) != 0)
        return FileResult::Failed(SystemReason(folder.c_str(), errno));
    if (!S_ISDIR(st.st_mode))
        return FileResult::Failed(folder + ": not a folder");
    return {};
}

std::string InFolder(const std::string& folder, const char* name) {
    return folder + "/" + name;
}

// A missing file is ok with `exists` false; any other open error fails. The file is read in 64 KiB
// pieces until read returns 0.
FileResult ReadWholeFile(const std::string& path, std::string* bytes, bool* exists) {
    bytes->clear();
    *exists = false;
    const int fd = OpenRetrying(path.c_str(), O_RDONLY);
    if (fd < 0) {
        if (errno == ENOENT)
            return {};
        return FileResult::Failed(SystemReason(path.c_str(), errno));
    }
    *exists = true;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            const int err = errno;
            ::close(fd);
            return FileResult::Failed(SystemReason(path.c_str(), err));
        }
        if (n == 0)
            break;
        bytes->append(buf, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return {};
}

// Releasing first keeps a second Take from leaking the earlier descriptor. The file is created if
// missing, and LOCK_NB makes a lock held by another process return HeldElsewhere at once instead
// of waiting.
CFolderLock::Outcome CFolderLock::Take(const std::string& path, std::string* reason) {
    Release();
    const int fd = OpenRetrying(path.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0) {
        *reason = SystemReason(path.c_str(), errno);
        return Outcome::Failed;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        const int err = errno;
        ::close(fd);
        if (err == EWOULDBLOCK)
            return Outcome::HeldElsewhere;
        *reason = SystemReason(path.c_str(), err);
        return Outcome::Failed;
    }
    // The lock lives exactly as long as this descriptor stays open.
    m_handle = fd;
    return Outcome::Taken;
}

void CFolderLock::Release() {
    if (m_handle == kNone)
        return;
    ::close(static_cast<int>(m_handle)); // drops the lock
    m_handle = kNone;
}

// Order matters: write "path.new", fsync, close, rename, sync the folder, then reopen. Syncing
// before the rename means `path` never names unsynced data. Any failure before the rename unlinks
// the temporary file and leaves `path` as it was. If the folder sync or the reopen fails, the new
// bytes are already in place but the object stays closed, so Append fails.
FileResult CDurableFile::Replace(const std::string& path, const std::string& bytes) {
    Close();
    const std::string temp = path + ".new";
    const int fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return FileResult::Failed(SystemReason(temp.c_str(), errno));
    if (!WriteAll(fd, bytes) || ::fsync(fd) != 0) {
        const int err = errno;
        ::close(fd);
        ::unlink(temp.c_str());
        return FileResult::Failed(SystemReason(temp.c_str(), err));
    }
    // EINTR from close is not counted as a failure; the data was already synced above.
    if (::close(fd) != 0 && errno != EINTR) {
        const int err = errno;
        ::unlink(temp.c_str());
        return FileResult::Failed(SystemReason(temp.c_str(), err));
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(temp.c_str());
        return FileResult::Failed(SystemReason(path.c_str(), err));
    }
    // The rename is durable only once the folder is.
    if (!SyncFolder(FolderOf(path)))
        return FileResult::Failed(SystemReason(FolderOf(path).c_str(), errno));
    // O_APPEND makes each later write land at the end of the file.
    const int log = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND);
    if (log < 0)
        return FileResult::Failed(SystemReason(path.c_str(), errno));
    m_handle = log;
    return {};
}

// fdatasync flushes the data, and the size needed to read it back, before returning. Without an
// open file from Replace, Append fails.
FileResult CDurableFile::Append(const std::string& bytes) {
    if (m_handle == kNone)
        return FileResult::Failed("the journal is not open");
    const int fd = static_cast<int>(m_handle);
    if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0)
        return FileResult::Failed(SystemReason("journal", errno));
    return {};
}

void CDurableFile::Close() {
    if (m_handle == kNone)
        return;
    ::close(static_cast<int>(m_handle));
    m_handle = kNone;
}

// Opens, writes and closes on each call with no sync, creating the file if needed. errno is taken
// before close can change it.
FileResult AppendToFile(const std::string& path, const std::string& bytes) {
    const int fd = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_CREAT, 0644);
    if (fd < 0)
        return FileResult::Failed(SystemReason(path.c_str(), errno));
    const bool ok = WriteAll(fd, bytes);
    const int err = errno;
    ::close(fd);
    return ok ? FileResult{} : FileResult::Failed(SystemReason(path.c_str(), err));
}

long long FileSize(const std::string& path) {
    struct stat st;
    // Any stat failure gives 0, so a missing or unreadable file looks the same as an empty one.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

// rename swaps `to` in one step, but with no folder sync the move is not made durable here.
FileResult MoveOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return FileResult::Failed(SystemReason(to.c_str(), errno));
    return {};
}

} // namespace steprig
