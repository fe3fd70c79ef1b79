// The journal's platform calls: the state folder, the owner's lock, durable
// writes and the plain files of the move log. Each platform has its twin
// (JournalFilesPosix.cpp, JournalFilesWin32.cpp). Names are UTF-8.
#pragma once

#include <string>

namespace steprig {

// A failed call with the system's reason; ok otherwise.
struct FileResult {
    bool ok = true;
    std::string reason;

    static FileResult Failed(std::string why) { return {false, std::move(why)}; }
};

// "$XDG_STATE_HOME/Steprig" (by default "~/.local/state/Steprig") on Linux,
// "%LOCALAPPDATA%\Steprig" on Windows; empty when the system names no such
// place.
std::string DefaultStateFolder();

// Makes `folder` and the folders above it where they are missing.
FileResult MakeFolders(const std::string& folder);

// `name` inside `folder`, with the platform's separator.
std::string InFolder(const std::string& folder, const char* name);

// The whole file; `exists` false (and ok) when there is none.
FileResult ReadWholeFile(const std::string& path, std::string* bytes, bool* exists);

// An exclusive lock on a file, held until Release or destruction; the system
// drops it when the program dies.
class CFolderLock {
public:
    enum class Outcome { Taken, HeldElsewhere, Failed };

    CFolderLock() = default;
    ~CFolderLock() { Release(); }
    CFolderLock(const CFolderLock&) = delete;
    CFolderLock& operator=(const CFolderLock&) = delete;

    Outcome Take(const std::string& path, std::string* reason);
    void Release();
    bool Held() const { return m_handle != kNone; }

private:
    static constexpr long long kNone = -1;
    long long m_handle = kNone;
};

// A file that records are appended to, each durable on the disk before the
// call returns, and that can be replaced as a whole the same way.
class CDurableFile {
public:
    CDurableFile() = default;
    ~CDurableFile() { Close(); }
    CDurableFile(const CDurableFile&) = delete;
    CDurableFile& operator=(const CDurableFile&) = delete;

    // Writes `bytes` into a temporary file beside `path`, syncs it, moves it
    // over `path` and syncs the folder; then keeps `path` open for Append.
    FileResult Replace(const std::string& path, const std::string& bytes);
    // Appends `bytes` to the file Replace opened and syncs its data.
    FileResult Append(const std::string& bytes);
    void Close();
    bool IsOpen() const { return m_handle != kNone; }

private:
    static constexpr long long kNone = -1;
    long long m_handle = kNone;
};

// For the move log: appends without syncing, the size of a file (0 when
// there is none) and a move over an existing file.
FileResult AppendToFile(const std::string& path, const std::string& bytes);
long long FileSize(const std::string& path);
FileResult MoveOver(const std::string& from, const std::string& to);

} // namespace steprig
