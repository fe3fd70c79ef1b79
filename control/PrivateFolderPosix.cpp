#include "control/PrivateFolderPosix.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {
namespace {

std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value && value[0] == '/' ? value : "";
}

} // namespace

static bool CheckParents(const std::string& path, std::string& reason) {
    const std::size_t slash = path.find_last_of('/');
    const std::string parent = slash == 0 ? "/" : path.substr(0, slash);
    char resolved[PATH_MAX];
    if (!realpath(parent.c_str(), resolved)) {
        reason = "cannot use " + parent + ": " + std::strerror(errno);
        return false;
    }
    // Each folder on the way, from the root down, resolved: none that
    // another user could change, so the path keeps meaning this folder.
    std::string walk = resolved;
    for (;;) {
        struct stat info {};
        if (lstat(walk.c_str(), &info) != 0) {
            reason = "cannot use " + walk + ": " + std::strerror(errno);
            return false;
        }
        const bool owner = info.st_uid == 0 || info.st_uid == geteuid();
        const bool shared = (info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0;
        if (!owner || shared) {
            reason = walk + " (above " + path + ") can be changed by another user";
            return false;
        }
        if (walk == "/")
            return true;
        const std::size_t up = walk.find_last_of('/');
        walk = up == 0 ? "/" : walk.substr(0, up);
    }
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
