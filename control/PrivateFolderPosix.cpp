#include "control/PrivateFolderPosix.h"

#include <cerrno>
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

bool CheckPrivateFolder(const std::string& path, std::string& reason) {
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

std::string EndpointFolderFromEnvironment() {
    const std::string runtime = Env("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        return runtime + "/Steprig";
    // A folder of its own inside Steprig's state folder, which may hold
    // other files under other modes.
    const std::string state = Env("XDG_STATE_HOME");
    if (!state.empty())
        return state + "/Steprig/control";
    const std::string home = Env("HOME");
    if (!home.empty())
        return home + "/.local/state/Steprig/control";
    return "";
}

std::string SocketPath(const std::string& folder) {
    return folder + "/control";
}

} // namespace steprig
