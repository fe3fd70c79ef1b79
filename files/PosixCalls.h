// The small POSIX calls the durable-file layer's POSIX twins share: every
// byte written despite signals, opens that close on exec, a folder synced,
// and the one write-beside, sync, replace, sync-the-folder sequence. Private
// to files/.
#pragma once

#include "files/FileResult.h"

#include <string>
#include <sys/types.h>

namespace steprig {

// "what: <the system's text for err>".
std::string SystemReason(const char* what, int err);

// The folder part of `path` ("." when it has none, "/" for the root) and
// the name after the last slash.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// Writes all of `bytes`, going on after a signal; false with errno set
// (EIO when the system wrote nothing) otherwise.
bool WriteAll(int fd, const std::string& bytes);

// open() with O_CLOEXEC, tried again while a signal interrupts it.
int OpenRetrying(const char* path, int flags, mode_t mode = 0);

// fsync of a folder, which makes a file made, renamed or removed in it
// durable; false with errno set.
bool SyncFolder(const std::string& folder);

// Fills the temporary file `fd` (open at `temp`, beside `target`) with
// `bytes`, syncs and closes it, renames it over `target` and syncs the
// folder. The descriptor is closed and, on any failure before the rename,
// the temporary file removed in every case. The reason names the file the
// step failed on; the failure is CantWrite.
FileResult ReplaceFromTemporary(int fd, const std::string& temp, const std::string& target,
                                const std::string& bytes);

} // namespace steprig
