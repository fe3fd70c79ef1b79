// The POSIX twin of FileReplace: mkstemp beside the target, fsync, rename.
#include "files/FileReplace.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace steprig {

namespace {

// The file the save replaces: a symbolic link is followed, so the link stays
// and its target gets the new contents, as with a plain open for writing.
std::string ResolveTarget(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char* real = realpath(path.c_str(), nullptr);
    if (!real)
        return path;
    std::string resolved = real;
    std::free(real);
    return resolved;
}

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

bool WriteAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

// Gives the temporary file its permission bits, writes, syncs and closes it;
// closes it in every case. The bits are best effort: a file system without
// them (a FAT-formatted stick) refuses fchmod, and the contents still count.
bool FillTemporary(int fd, mode_t mode, const std::string& bytes) {
    (void)fchmod(fd, mode);
    bool ok = WriteAll(fd, bytes);
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok;
}

// Overwrites from the start and then cuts off the rest: a file that does not
// grow needs no new space, so this works even on a full disk.
SaveStatus WriteInPlace(const std::string& target, const std::string& bytes) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return SaveStatus::CantCreate;
    bool ok = WriteAll(fd, bytes);
    ok = ok && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    ok = fsync(fd) == 0 && ok;
    ok = ::close(fd) == 0 && ok;
    return ok ? SaveStatus::Ok : SaveStatus::CantWrite;
}

} // namespace

SaveStatus ReplaceFileContents(const std::string& path, const std::string& bytes) {
    if (path.empty())
        return SaveStatus::CantCreate;
    const std::string target = ResolveTarget(path);
    mode_t mode = NewFileMode();
    bool exists = false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)
            return SaveStatus::CantCreate;
        if (st.st_nlink > 1)
            return WriteInPlace(target, bytes);
        mode = st.st_mode & 07777;
        exists = true;
    } else if (errno != ENOENT) {
        return SaveStatus::CantCreate;
    }

    std::string temp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        // A folder closed to new files, but the file itself is writable.
        const bool refused = errno == EACCES || errno == EPERM;
        return exists && refused ? WriteInPlace(target, bytes) : SaveStatus::CantCreate;
    }
    temp = name.data();

    const bool ok =
        FillTemporary(fd, mode, bytes) && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return SaveStatus::CantWrite;
    }
    return SaveStatus::Ok;
}

std::FILE* OpenFileForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

} // namespace steprig
