// The Win32 calls both Win32 twins of the durable-file layer share: every
// byte written, a folder flushed, and the one write-beside, flush, replace,
// flush sequence. Private to files/.
#pragma once

#include "files/FileResult.h"

#include <windows.h>

#include <string>

namespace steprig {

// The system's ReplaceFileW, called through this so that a test can put in
// one that fails part way as Windows may.
using ReplaceFileCall = BOOL(WINAPI*)(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                      DWORD flags, LPVOID exclude, LPVOID reserved);
extern ReplaceFileCall g_replaceFile;

// Writes all of `bytes`; false with the last error set otherwise.
bool WriteAll(HANDLE h, const std::string& bytes);

// Flushes what the file system holds of the folder, where the system lets
// it; best effort.
void FlushFolder(const std::wstring& folder);

// Fills the temporary file `h` (open for writing at `temp`, beside `target`)
// with `bytes`, flushes and closes it, and puts it in the target's place:
// ReplaceFileW over an existing file (which keeps its attributes),
// MoveFileExW with write-through where there is none, either tried again
// while another program holds the file; a replace that fails part way
// leaves the old file or the new one at the target's path. Write-through does not promise a
// rename within one volume on the disk, so the moved file is then opened and
// flushed (which commits the file system's log, and the rename with it) and
// the folder's flush asked for. `kept`, when given, gets that handle open for
// writing at the end of the file; otherwise it is closed. The temporary file
// is removed when the replace fails, unless the target's path holds nothing. The reason names the
// file the step failed on; the failure is CantWrite.
FileResult ReplaceFromTemporary(HANDLE h, const std::wstring& temp, const std::wstring& target,
                                const std::string& bytes, HANDLE* kept);

} // namespace steprig
