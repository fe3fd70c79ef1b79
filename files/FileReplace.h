// Writing and reading whole files by UTF-8 names. Each platform has its twin
// of the calls below (FileReplacePosix.cpp, FileReplaceWin32.cpp).
#pragma once

#include "files/FileResult.h"

#include <cstdio>
#include <string>

namespace steprig {

// Makes `bytes` the whole contents of the file at `path`. The bytes go into
// a temporary file beside it, which is synced and then moved over the
// target, so that a failed save leaves the old file whole. Written in place
// instead (every write checked, then flushed, synced and closed): a file
// with several hard links, so the links stay one file, and a writable file
// in a folder where no temporary file may be made. A symbolic link is
// followed; an existing file keeps its permission bits where there are any.
// The replace is made durable as the journal's is (the folder synced; on
// Windows tried again while another program holds the file). Failed with
// CantCreate when the file cannot be made or opened for writing (missing
// folder, a target that is no writable regular file); with CantWrite when
// writing, flushing, syncing, closing or replacing fails.
FileResult ReplaceFileContents(const std::string& path, const std::string& bytes);

// The file at `path` opened for reading bytes; nullptr when it cannot be.
std::FILE* OpenFileForReading(const std::string& path);

} // namespace steprig
