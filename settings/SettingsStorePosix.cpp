// The store on Linux: the INI file $XDG_CONFIG_HOME (default ~/.config) /
// organization / program.conf, read whole for each value and replaced whole
// for each write by the durable-file layer (a file of the process's own
// beside it, synced, then moved over it; its permissions kept, a link
// followed), so that a reader never sees half a file and two programs
// writing at once never mix their texts.

#include "files/FileReplace.h"
#include "settings/IniText.h"
#include "settings/SettingsStore.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace steprig {

namespace {

std::string ConfigHome() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    return std::string(home ? home : "") + "/.config";
}

std::string FolderOf(const std::string& organization) {
    return ConfigHome() + "/" + organization;
}

std::string FileOf(const std::string& organization, const std::string& program) {
    return FolderOf(organization) + "/" + program + ".conf";
}

// The file's text; false when it is there but cannot be read.
bool ReadText(const std::string& path, std::string* text) {
    text->clear();
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return errno == ENOENT || errno == ENOTDIR;
    char buf[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        text->append(buf, static_cast<std::size_t>(n));
    }
    close(fd);
    return ok;
}

// Creates the folder and its parents as needed.
bool MakeFolder(const std::string& path) {
    for (std::size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            break;
    }
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

std::optional<StoredValue> ReadStoredValue(const std::string& organization,
                                           const std::string& program, const char* section,
                                           const char* key) {
    std::string text;
    if (!ReadText(FileOf(organization, program), &text))
        return std::nullopt;
    const std::optional<std::string> value = IniText(text).Value(section, key);
    if (!value)
        return std::nullopt;
    StoredValue v;
    v.text = *value;
    return v;
}

bool WriteStoredInt(const std::string& organization, const std::string& program,
                    const char* section, const char* key, int value) {
    if (!MakeFolder(FolderOf(organization)))
        return false;
    const std::string path = FileOf(organization, program);
    std::string text;
    // A file that cannot be read is not replaced by one that lost its values.
    if (!ReadText(path, &text))
        return false;
    IniText ini(text);
    ini.SetInt(section, key, value);
    // Written beside, synced and put in place by the durable-file layer; the
    // file keeps its permission bits.
    return ReplaceFileContents(path, ini.Text()).ok;
}

std::vector<std::string> StoredPrograms(const std::string& organization) {
    std::vector<std::string> programs;
    const std::string folder = FolderOf(organization);
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return programs;
    static const std::string kSuffix = ".conf";
    while (const dirent* entry = readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (name.size() > kSuffix.size() &&
            name.compare(name.size() - kSuffix.size(), kSuffix.size(), kSuffix) == 0 &&
            stat((folder + "/" + name).c_str(), &st) == 0 && S_ISREG(st.st_mode))
            programs.push_back(name.substr(0, name.size() - kSuffix.size()));
    }
    closedir(dir);
    return programs;
}

} // namespace steprig
