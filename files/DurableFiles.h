// The state folder's files: the folder itself, the owner's lock, a record
// file appended and synced, and the plain files of the move log. Each
// platform has its twin (DurableFilesPosix.cpp, DurableFilesWin32.cpp) with
// only the calls that differ. Names are UTF-8.
#pragma once

#include "files/FileResult.h"

#include <string>
#include <vector>

namespace steprig {

// "$XDG_STATE_HOME/<program>" (by default "~/.local/state/<program>") on
// Linux, "%LOCALAPPDATA%\<program>" on Windows; empty when the system names
// no such place or `program` is empty.
std::string StateFolder(const std::string& program);

// The names of the folders beside the state folders, where StateFolder
// puts them (the state folders of every program of this user, not only
// Steprig's), in no order; none when the system names no such place.
std::vector<std::string> StateFolderNames();

// True when something is at `path`.
bool PathExists(const std::string& path);

// Makes `folder` and the folders above it where they are missing; each
// folder made is synced into its parent. `made`, when given, is set when
// `folder` itself did not exist and this call made it.
FileResult MakeFolders(const std::string& folder, bool* made = nullptr);

// `name` inside `folder`, with the platform's separator.
std::string InFolder(const std::string& folder, const char* name);

// What ReadFileTail found at a path. Nothing: no name at all there (and ok).
// NotRegular: a link, a FIFO, a folder, a device: never followed or opened
// in a way that could block, failed with "PATH: not a regular file".
// NoFolder: a folder on the way is missing or no folder. Unreadable: a
// regular file that could not be read. The last three fail with the reason.
enum class FileFound { Regular, Nothing, NotRegular, NoFolder, Unreadable };

// The last `limit` bytes of the regular file at `path` at most. `size` gets
// the file's whole size.
FileResult ReadFileTail(const std::string& path, long long limit, std::string* bytes,
                        FileFound* found, long long* size);

// What a Steprig that holds a lock writes into its file after the first
// byte, followed by its process number. A mark whose process has ended is
// one a killed Steprig left: it says nothing of who holds the lock now.
constexpr char kLockMark[] = "steprig ";

// An exclusive lock on a file, held until Release or destruction; the system
// drops it when the program dies. The lock is on the file that is at the path
// when it is taken; Intact() tells whether it still is.
class FolderLock {
public:
    enum class Outcome { Taken, HeldElsewhere, HeldByOther, Failed };

    FolderLock() = default;
    ~FolderLock() { Release(); }
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    // HeldElsewhere: another Steprig holds it (a live process's mark);
    // HeldByOther: another program does (the reason names the file). A link
    // or any other file that is not a regular one at `path` is Failed, never
    // followed.
    Outcome Take(const std::string& path, std::string* reason);
    void Release();
    bool Held() const { return handle_ != kNone; }
    // False, with the reason, once the locked file is no longer the one at
    // its path (removed or replaced): another program could take a lock of
    // its own there.
    bool Intact(std::string* reason) const;

private:
    static constexpr long long kNone = -1;
    long long handle_ = kNone;
    std::string path_;
};

// A file that records are appended to, each durable on the disk before the
// call returns, and that can be replaced as a whole the same way. Virtual,
// so that a test can put a failing disk in its place.
class DurableFile {
public:
    DurableFile() = default;
    virtual ~DurableFile() { Close(); }
    DurableFile(const DurableFile&) = delete;
    DurableFile& operator=(const DurableFile&) = delete;

    // Writes `bytes` into a temporary file beside `path`, syncs it, moves it
    // over `path` (tried again for a while when another program holds the
    // file) and makes the move durable; then keeps `path` open for Append.
    virtual FileResult Replace(const std::string& path, const std::string& bytes);
    // Appends `bytes` to the file Replace opened and syncs its data.
    virtual FileResult Append(const std::string& bytes);
    // False once the path Replace wrote no longer names the open file
    // (removed or replaced by another program): appends would go where no
    // one reads them.
    bool StillAtPath() const;
    virtual void Close();
    bool IsOpen() const { return handle_ != kNone; }

private:
    static constexpr long long kNone = -1;
    long long handle_ = kNone;
    std::string path_;
};

// For the move log: appends without syncing, the size of a file (0 when
// there is none) and a move over an existing file.
FileResult AppendToFile(const std::string& path, const std::string& bytes);
long long FileSize(const std::string& path);
FileResult MoveOver(const std::string& from, const std::string& to);

} // namespace steprig
