// Where a file a request names lies: a request served for a script names its
// files from the script's working folder, not the server's.
#pragma once

#include <string>

namespace steprig {

// True for /..., \..., and a drive letter with its separator (C:\, C:/).
bool IsAbsolutePath(const std::string& path);

// `file` inside `folder` unless it is absolute or `folder` is empty.
std::string FileInFolder(const std::string& folder, const std::string& file);

} // namespace steprig
