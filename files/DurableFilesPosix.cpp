// The POSIX twin of DurableFiles: flock for the lock, fdatasync for each
// appended record, fsync of file and folder around a rename for a replace.
#include "files/DurableFiles.h"
#include "files/PosixCalls.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {

namespace {

// The folder the state folders are in; empty when the system names none. A
// relative XDG_STATE_HOME is not used: it would move with the working
// folder.
std::string StateRoot() {
    const char* state = std::getenv("XDG_STATE_HOME");
    if (state && state[0] == '/')
        return state;
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/state";
    return {};
}

bool IsFolder(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string NotRegular(const std::string& path) {
    return path + ": not a regular file";
}

} // namespace

std::string StateFolder(const std::string& program) {
    const std::string root = StateRoot();
    if (program.empty() || root.empty())
        return {};
    return root + "/" + program;
}

std::vector<std::string> StateFolderNames() {
    std::vector<std::string> names;
    const std::string root = StateRoot();
    DIR* dir = root.empty() ? nullptr : ::opendir(root.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st;
        if (name != "." && name != ".." && ::stat((root + "/" + name).c_str(), &st) == 0 &&
            S_ISDIR(st.st_mode))
            names.push_back(name);
    }
    ::closedir(dir);
    return names;
}

bool PathExists(const std::string& path) {
    struct stat st;
    return ::lstat(path.c_str(), &st) == 0;
}

FileResult MakeFolders(const std::string& folder, bool* made) {
    if (made)
        *made = false;
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && folder[at] != '/')
            continue;
        const std::string part = folder.substr(0, at);
        if (::mkdir(part.c_str(), 0700) == 0) {
            if (made && at == folder.size())
                *made = true;
            // A folder made is there after a power cut only once its
            // parent is synced.
            if (!SyncFolder(FolderOf(part)))
                return FileResult::Failed(SystemReason(FolderOf(part).c_str(), errno));
        } else if (errno != EEXIST) {
            return FileResult::Failed(SystemReason(part.c_str(), errno));
        }
    }
    // A link to a folder is the user's choice of where the state lives; a
    // link to nothing (a stick unplugged) is no folder.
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

FileResult ReadFileTail(const std::string& path, long long limit, std::string* bytes,
                        FileFound* found, long long* size) {
    bytes->clear();
    *found = FileFound::Nothing;
    *size = 0;
    const auto fail = [&](FileFound what, int err) {
        *found = what;
        return FileResult::Failed(what == FileFound::NotRegular ? NotRegular(path)
                                                                : SystemReason(path.c_str(), err));
    };
    // Looked at before it is opened: opening a FIFO or a device could block
    // or act on it.
    struct stat named;
    if (::lstat(path.c_str(), &named) != 0)
        return errno == ENOENT && IsFolder(FolderOf(path)) ? FileResult{}
                                                           : fail(FileFound::NoFolder, errno);
    if (!S_ISREG(named.st_mode))
        return fail(FileFound::NotRegular, 0);
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        return err == ELOOP ? fail(FileFound::NotRegular, 0) : fail(FileFound::Unreadable, err);
    }
    const auto failClosing = [&](FileFound what, int err) {
        ::close(fd);
        return fail(what, err);
    };
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return failClosing(FileFound::Unreadable, errno);
    if (!S_ISREG(st.st_mode))
        return failClosing(FileFound::NotRegular, 0);
    *found = FileFound::Regular;
    *size = static_cast<long long>(st.st_size);
    const off_t from = *size > limit ? static_cast<off_t>(*size - limit) : 0;
    char buf[65536];
    for (off_t at = from;;) {
        const ssize_t n = ::pread(fd, buf, sizeof buf, at);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return failClosing(FileFound::Unreadable, errno);
        if (n == 0 || static_cast<long long>(bytes->size()) >= limit)
            break;
        const std::size_t room = static_cast<std::size_t>(limit) - bytes->size();
        bytes->append(buf, std::min(room, static_cast<std::size_t>(n)));
        at += n;
    }
    ::close(fd);
    return {};
}

namespace {

// What the owner writes into the lock file, so that a program that finds the
// lock held can tell another Steprig from some other program. The first byte
// is the one the Windows twin locks.
std::string LockMark() {
    return "\n" + std::string(kLockMark) + std::to_string(::getpid()) + "\n";
}

bool SameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// True when a process of that number runs (EPERM: it runs as another user).
bool Runs(long pid) {
    return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM);
}

// True when the file behind `fd` holds the mark of a Steprig that still
// runs.
bool MarkedBySteprig(int fd) {
    char buf[64] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    if (n <= 0)
        return false;
    const std::string text(buf, static_cast<std::size_t>(n));
    if (text.find(kLockMark) != 1)
        return false;
    const std::size_t digits = 1 + std::strlen(kLockMark);
    const std::size_t end = text.find('\n', digits);
    if (end == std::string::npos || end == digits ||
        text.find_first_not_of("0123456789", digits) != end || end - digits > 9)
        return false;
    return Runs(std::strtol(text.c_str() + digits, nullptr, 10));
}

} // namespace

FolderLock::Outcome FolderLock::Take(const std::string& path, std::string* reason) {
    Release();
    // The file may be removed or replaced between the open and the lock;
    // the lock counts only on the file still at the path.
    for (int attempt = 0; attempt < 8; ++attempt) {
        struct stat named;
        if (::lstat(path.c_str(), &named) == 0 && !S_ISREG(named.st_mode)) {
            *reason = NotRegular(path);
            return Outcome::Failed;
        }
        const int fd =
            OpenRetrying(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
        if (fd < 0) {
            *reason = errno == ELOOP ? NotRegular(path) : SystemReason(path.c_str(), errno);
            return Outcome::Failed;
        }
        struct stat held;
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            *reason = NotRegular(path);
            ::close(fd);
            return Outcome::Failed;
        }
        int rc;
        do
            rc = ::flock(fd, LOCK_EX | LOCK_NB);
        while (rc != 0 && errno == EINTR);
        if (rc != 0) {
            const int err = errno;
            const bool steprig = MarkedBySteprig(fd);
            ::close(fd);
            if (err == EWOULDBLOCK && steprig)
                return Outcome::HeldElsewhere;
            if (err == EWOULDBLOCK) {
                *reason = "another program holds " + path;
                return Outcome::HeldByOther;
            }
            *reason = SystemReason(path.c_str(), err);
            return Outcome::Failed;
        }
        struct stat there;
        if (::lstat(path.c_str(), &there) != 0 || !SameFile(held, there)) {
            ::close(fd);
            continue;
        }
        const std::string mark = LockMark();
        if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, mark.data(), mark.size(), 0) < 0) {
            *reason = SystemReason(path.c_str(), errno);
            ::close(fd);
            return Outcome::Failed;
        }
        handle_ = fd;
        path_ = path;
        return Outcome::Taken;
    }
    *reason = path + ": keeps being replaced";
    return Outcome::Failed;
}

void FolderLock::Release() {
    if (handle_ == kNone)
        return;
    const int fd = static_cast<int>(handle_);
    // Cleared first: a lock file left marked would name a Steprig that has
    // ended.
    std::string why;
    if (Intact(&why) && ::ftruncate(fd, 0) != 0) {
        // An unmarked file is only a nicety: the lock drops with the close.
    }
    ::close(fd); // drops the lock
    handle_ = kNone;
}

bool FolderLock::Intact(std::string* reason) const {
    if (handle_ == kNone) {
        *reason = "the journal's lock is not held";
        return false;
    }
    struct stat held, there;
    if (::fstat(static_cast<int>(handle_), &held) == 0 && ::lstat(path_.c_str(), &there) == 0 &&
        SameFile(held, there))
        return true;
    *reason = path_ + " was removed or replaced while this program held it";
    return false;
}

FileResult DurableFile::Replace(const std::string& path, const std::string& bytes) {
    Close();
    path_ = path;
    // Made anew, never opened through whatever a name left there points at.
    const std::string temp = path + ".new";
    if (::unlink(temp.c_str()) != 0 && errno != ENOENT)
        return FileResult::Failed(SystemReason(temp.c_str(), errno));
    const int fd = OpenRetrying(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
    if (fd < 0)
        return FileResult::Failed(SystemReason(temp.c_str(), errno));
    const FileResult replaced = ReplaceFromTemporary(fd, temp, path, bytes);
    if (!replaced.ok)
        return replaced;
    const int log = OpenRetrying(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK);
    if (log < 0)
        return FileResult::Failed(errno == ELOOP ? NotRegular(path)
                                                 : SystemReason(path.c_str(), errno));
    handle_ = log;
    if (!StillAtPath()) {
        Close();
        return FileResult::Failed(NotRegular(path));
    }
    return {};
}

bool DurableFile::StillAtPath() const {
    struct stat open, there;
    return handle_ != kNone && ::fstat(static_cast<int>(handle_), &open) == 0 &&
           S_ISREG(open.st_mode) && ::lstat(path_.c_str(), &there) == 0 && SameFile(open, there);
}

FileResult DurableFile::Append(const std::string& bytes) {
    if (handle_ == kNone)
        return FileResult::Failed("the journal is not open");
    const int fd = static_cast<int>(handle_);
    if (!WriteAll(fd, bytes) || ::fdatasync(fd) != 0)
        return FileResult::Failed(SystemReason(path_.c_str(), errno));
    return {};
}

void DurableFile::Close() {
    if (handle_ == kNone)
        return;
    ::close(static_cast<int>(handle_));
    handle_ = kNone;
}

FileResult AppendToFile(const std::string& path, const std::string& bytes) {
    // A FIFO without a reader would block the open for ever; a link is not
    // followed out of the folder.
    const int fd = OpenRetrying(
        path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0644);
    if (fd < 0)
        return FileResult::Failed(errno == ELOOP || errno == ENXIO
                                      ? NotRegular(path)
                                      : SystemReason(path.c_str(), errno));
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return FileResult::Failed(NotRegular(path));
    }
    const bool ok = WriteAll(fd, bytes);
    const int err = errno;
    ::close(fd);
    return ok ? FileResult{} : FileResult::Failed(SystemReason(path.c_str(), err));
}

long long FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long long>(st.st_size) : 0;
}

FileResult MoveOver(const std::string& from, const std::string& to) {
    if (::rename(from.c_str(), to.c_str()) != 0)
        return FileResult::Failed(SystemReason(to.c_str(), errno));
    return {};
}

} // namespace steprig
