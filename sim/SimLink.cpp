#include "sim/SimLink.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {

namespace {

// The target of a symlink, or "" when `path` is none.
std::string ReadLink(const std::string& path) {
    char buffer[4096];
    const ssize_t n = readlink(path.c_str(), buffer, sizeof buffer - 1);
    return n < 0 ? std::string() : std::string(buffer, static_cast<size_t>(n));
}

// True when nothing, or a dangling symlink, is at `link`.
bool MayTake(const std::string& link, std::string& error) {
    struct stat info {};
    if (lstat(link.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        error = link + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISLNK(info.st_mode)) {
        error = link + " exists and is not a symlink; not replacing it";
        return false;
    }
    if (stat(link.c_str(), &info) == 0) {
        error = link + " links to " + ReadLink(link) +
                ", which exists; remove it if no other simulator uses it";
        return false;
    }
    return true;
}

} // namespace

bool PlaceSimLink(const std::string& link, const std::string& target, std::string& error) {
    if (!MayTake(link, error))
        return false;
    // A fresh link renamed over the old one: there is no moment without one.
    const std::string temp = link + ".tmp" + std::to_string(getpid());
    if (symlink(target.c_str(), temp.c_str()) != 0) {
        error = temp + ": " + std::strerror(errno);
        return false;
    }
    if (std::rename(temp.c_str(), link.c_str()) != 0) {
        error = link + ": " + std::strerror(errno);
        unlink(temp.c_str());
        return false;
    }
    return true;
}

void RemoveSimLink(const std::string& link, const std::string& target) {
    if (ReadLink(link) == target)
        unlink(link.c_str());
}

} // namespace steprig
