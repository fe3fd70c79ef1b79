#include "control/PrivateFolderPosix.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace steprig {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

} // namespace

// A folder no other user can change: the root's or this user's, and not
// writable by others unless sticky.
static bool SafeFolder(const std::string& folder, const std::string& path, std::string& reason) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0) {
        reason = "cannot use " + folder + ": " + std::strerror(errno);
        return false;
    }
    const bool owner = info.st_uid == 0 || info.st_uid == geteuid();
    const bool shared = (info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0;
    if (!owner || shared) {
        reason = folder + " (above " + path + ") can be changed by another user";
        return false;
    }
    return true;
}

static std::string Joined(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// Pushes the names of a path onto the stack, so that the first is on top.
static void PushNames(const std::string& names, std::vector<std::string>& stack) {
    std::vector<std::string> split;
    std::size_t at = 0;
    while (at <= names.size()) {
        const std::size_t slash = std::min(names.find('/', at), names.size());
        split.push_back(names.substr(at, slash - at));
        at = slash + 1;
    }
    stack.insert(stack.end(), split.rbegin(), split.rend());
}

// Every folder the lookup of path's parent passes through, links followed
// as the system follows them: none that another user could change, and no
// link that another user owns or that sits in such a folder, so the path
// keeps meaning this folder.
static bool CheckParents(const std::string& path, std::string& reason) {
    constexpr int kMaxLinks = 40; // the system's own bound
    std::string start = path;
    if (start.empty() || start[0] != '/') {
        char here[PATH_MAX];
        if (!getcwd(here, sizeof here)) {
            reason = std::string("cannot use the working folder: ") + std::strerror(errno);
            return false;
        }
        start = std::string(here) + "/" + start;
    }
    const std::size_t slash = start.find_last_of('/');
    std::vector<std::string> names;
    PushNames(start.substr(1, slash == 0 ? 0 : slash - 1), names);
    std::string folder = "/";
    if (!SafeFolder(folder, path, reason))
        return false;
    int links = 0;
    while (!names.empty()) {
        const std::string name = std::move(names.back());
        names.pop_back();
        if (name.empty() || name == ".")
            continue;
        if (name == "..") {
            const std::size_t up = folder.find_last_of('/');
            folder = up == 0 ? "/" : folder.substr(0, up);
            continue;
        }
        const std::string next = Joined(folder, name);
        struct stat info {};
        if (lstat(next.c_str(), &info) != 0) {
            reason = "cannot use " + next + ": " + std::strerror(errno);
            return false;
        }
        if (S_ISLNK(info.st_mode)) {
            if (++links > kMaxLinks) {
                reason = "cannot use " + path + ": " + std::strerror(ELOOP);
                return false;
            }
            if (info.st_uid != 0 && info.st_uid != geteuid()) {
                reason = next + " (above " + path + ") is a link of another user";
                return false;
            }
            char target[PATH_MAX];
            const ssize_t n = readlink(next.c_str(), target, sizeof target - 1);
            if (n < 0) {
                reason = "cannot use " + next + ": " + std::strerror(errno);
                return false;
            }
            const std::string to(target, static_cast<std::size_t>(n));
            if (!to.empty() && to[0] == '/') {
                folder = "/";
                PushNames(to.substr(1), names);
            } else {
                PushNames(to, names);
            }
            continue;
        }
        if (!S_ISDIR(info.st_mode)) {
            reason = "cannot use " + next + ": " + std::strerror(ENOTDIR);
            return false;
        }
        folder = next;
        if (!SafeFolder(folder, path, reason))
            return false;
    }
    return true;
}

bool CheckPrivateFolder(const std::string& path, std::string& reason) {
    if (!CheckParents(path, reason))
        return false;
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) {
        reason = "cannot use " + path + ": " + std::strerror(errno);
        return false;
    }
    if (S_ISLNK(info.st_mode)) {
        reason = path + " is a symbolic link, not a folder of its own";
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        reason = path + " is not a folder";
        return false;
    }
    if (info.st_uid != geteuid()) {
        reason = path + " belongs to another user";
        return false;
    }
    if ((info.st_mode & 077) != 0) {
        reason = path + " is open to other users (mode " + std::to_string((info.st_mode >> 6) & 7) +
                 std::to_string((info.st_mode >> 3) & 7) + std::to_string(info.st_mode & 7) +
                 ", needs 700)";
        return false;
    }
    return true;
}

bool MakePrivateFolder(const std::string& path, std::string& reason) {
    // Parents first; those that exist are left as they are.
    for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
         slash = path.find('/', slash + 1)) {
        const std::string parent = path.substr(0, slash);
        if (mkdir(parent.c_str(), 0700) != 0 && errno != EEXIST) {
            reason = "cannot create " + parent + ": " + std::strerror(errno);
            return false;
        }
    }
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        reason = "cannot create " + path + ": " + std::strerror(errno);
        return false;
    }
    return CheckPrivateFolder(path, reason);
}

std::string RuntimeFolder(const std::string& loginFolders) {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime;
    // Without the variable (cron, some ssh sessions) the login manager's
    // folder is used when it is there and the user's own, as a desktop
    // session sees it.
    const std::string login = loginFolders + "/" + std::to_string(geteuid());
    struct stat info {};
    if (lstat(login.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == geteuid() &&
        (info.st_mode & 077) == 0)
        return login;
    return "";
}

std::string EndpointFolderFromEnvironment(const std::string& program,
                                          const std::string& loginFolders) {
    const std::string runtime = RuntimeFolder(loginFolders);
    if (!runtime.empty())
        return runtime + "/" + program;
    // A folder of its own inside the program's state folder, which may hold
    // other files under other modes.
    const std::string state = Env("XDG_STATE_HOME");
    if (!state.empty())
        return state + "/" + program + "/control";
    const std::string home = Env("HOME");
    if (!home.empty())
        return home + "/.local/state/" + program + "/control";
    return "";
}

std::string SocketPath(const std::string& folder) {
    return folder + "/control";
}

} // namespace steprig
