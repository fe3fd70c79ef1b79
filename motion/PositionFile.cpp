#include "motion/PositionFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace steprig {

bool WritePositionText(std::FILE* f, const int pos[kActuators]) {
    for (int i = 0; i < kActuators; ++i) {
        char line[32];
        const int n = std::snprintf(line, sizeof line, "%d\r\n", pos[i]);
        if (std::fwrite(line, 1, static_cast<std::size_t>(n), f) != static_cast<std::size_t>(n))
            return false;
    }
    return std::fflush(f) == 0 && !std::ferror(f);
}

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

// Gives the temporary file its permission bits, writes, syncs and closes it;
// closes it in every case. The bits are best effort: a file system without
// them (a FAT-formatted stick) refuses fchmod, and the positions still count.
bool FillTemporary(int fd, mode_t mode, const int pos[kActuators]) {
    (void)fchmod(fd, mode);
    std::FILE* f = fdopen(fd, "wb");
    if (!f) {
        close(fd);
        return false;
    }
    bool ok = WritePositionText(f, pos);
    ok = fsync(fileno(f)) == 0 && ok;
    ok = std::fclose(f) == 0 && ok;
    return ok;
}

} // namespace

SaveStatus WritePositionFile(const std::string& path, const int pos[kActuators]) {
    if (path.empty())
        return SaveStatus::CantCreate;
    const std::string target = ResolveTarget(path);
    mode_t mode = NewFileMode();
    struct stat st;
    if (stat(target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode) || access(target.c_str(), W_OK) != 0)
            return SaveStatus::CantCreate;
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return SaveStatus::CantCreate;
    }

    std::string temp = FolderOf(target) + "/." + NameOf(target) + ".XXXXXX";
    std::vector<char> name(temp.begin(), temp.end());
    name.push_back('\0');
    const int fd = mkstemp(name.data());
    if (fd < 0)
        return SaveStatus::CantCreate;
    temp = name.data();

    const bool ok = FillTemporary(fd, mode, pos) && std::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) {
        unlink(temp.c_str());
        return SaveStatus::CantWrite;
    }
    return SaveStatus::Ok;
}

int ParsePositionLine(const char* line, std::size_t length) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < length && isSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < length && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    // Accumulate past the int range only as far as needed to saturate.
    long long value = 0;
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) {
        if (value < cap)
            value = value * 10 + (line[i] - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

int ParsePositions(const std::string& text, int targets[kActuators]) {
    std::size_t at = 0;
    int lines = 0;
    while (lines < kActuators && at < text.size()) {
        // One read: up to and including the line end, at most 249 bytes.
        std::size_t end = at;
        while (end < text.size() && end - at < static_cast<std::size_t>(kPositionLineChars)) {
            if (text[end++] == '\n')
                break;
        }
        targets[lines++] = ParsePositionLine(text.data() + at, end - at);
        at = end;
    }
    return lines;
}

bool ReadPositionFile(const std::string& path, int targets[kActuators], int* linesRead) {
    if (linesRead)
        *linesRead = 0;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f)
        return false;
    // Four reads never take more than this.
    std::string text(kActuators * kPositionLineChars, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed)
        return false;
    text.resize(got);
    const int lines = ParsePositions(text, targets);
    if (linesRead)
        *linesRead = lines;
    return true;
}

} // namespace steprig
