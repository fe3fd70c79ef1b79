/*
 * Places a request's file inside its folder unless the name is absolute, whether slash-led or
 * drive-lettered, on either platform.
 */
#include "cmd/FilePlace.h"

#include <cctype>

namespace steprig {

bool IsAbsolutePath(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

std::string FileInFolder(const std::string& folder, const std::string& file) {
    if (folder.empty() || IsAbsolutePath(file))
        return file;
    // Folder "work" and file "a.txt" give "work/a.txt"; folder "work/" gives the same without a
    // second slash.
    const char last = folder.back();
    // Both platforms take "/" between folders.
    return last == '/' || last == '\\' ? folder + file : folder + "/" + file;
}

} // namespace steprig
