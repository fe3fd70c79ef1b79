// The POSIX twin of FileReplace: mkstemp beside the target, then the shared
// write, sync, rename and folder sync.
#include "files/FileReplace.h"
#include "files/PosixCalls.h"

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

mode_t NewFileMode() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Overwrites from the start and then cuts off the rest: a file that does not
// grow needs no new space, so this works even on a full disk.
FileResult WriteInPlace(const std::string& target, const std::string& bytes) {
    const int fd = OpenRetrying(target.c_str(), O_WRONLY);
    if (fd < 0)
        return FileResult::Failed(SystemReason(target.c_str(), errno), FileFailure::CantCreate);
    bool ok = WriteAll(fd, bytes);
    ok = ok && ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    int err = errno;
    if (fsync(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        err = errno;
    }
    return ok ? FileResult{} : FileResult::Failed(SystemReason(target.c_str(), err));
}

} // namespace

FileResult ReplaceFileContents(const std::string& path, const std::string& bytes) {
    const auto cantCreate = [](const std::string& name, int err) {
        return FileResult::Failed(SystemReason(name.c_str(), err), FileFailure::CantCreate);
    };
    if (path.empty())
        return FileResult::Failed("no file named", FileFailure::CantCreate);
    const std::string target = ResolveTarget(path);
    mode_t mode = NewFileMode();
    bool exists = false;
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode))
            return FileResult::Failed(target + ": not a plain file", FileFailure::CantCreate);
        if (access(target.c_str(), W_OK) != 0)
            return cantCreate(target, errno);
        if (st.st_nlink > 1)
            return WriteInPlace(target, bytes);
        mode = st.st_mode & 07777;
        exists = true;
    } else if (errno != ENOENT) {
        return cantCreate(target, errno);
    }

    std::string temp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0) {
        // A folder closed to new files, but the file itself is writable.
        const int err = errno;
        const bool refused = err == EACCES || err == EPERM;
        return exists && refused ? WriteInPlace(target, bytes) : cantCreate(FolderOf(target), err);
    }
    temp = name.data();
    // The bits are best effort: a file system without them (a FAT-formatted
    // stick) refuses fchmod, and the contents still count.
    (void)fchmod(fd, mode);
    return ReplaceFromTemporary(fd, temp, target, bytes);
}

std::FILE* OpenFileForReading(const std::string& path) {
    return std::fopen(path.c_str(), "rb");
}

} // namespace steprig
