// The Win32 twin of DurableFiles: LockFileEx for the lock, FlushFileBuffers
// for each record, the shared replace (FileCallsWin32) for a whole file. Names are UTF-8 inside the
// program and wide at every Win32 call.
#include "files/DurableFiles.h"

#include "files/FileCallsWin32.h"
#include "files/SystemTextWin32.h"

#include <cstdlib>
#include <string>

namespace steprig {

namespace {

HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    std::wstring w;
    if (!ToWide(path, &w)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(w.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

HANDLE AsHandle(long long h) {
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(h));
}

long long FromHandle(HANDLE h) {
    return static_cast<long long>(reinterpret_cast<INT_PTR>(h));
}

bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

std::string FolderOf(const std::string& path) {
    const std::size_t at = path.find_last_of("\\/");
    return at == std::string::npos ? "." : path.substr(0, at);
}

// Flushes the folder the name `folder` gives; best effort.
void FlushFolderNamed(const std::string& folder) {
    std::wstring w;
    if (ToWide(folder, &w))
        FlushFolder(w);
}

constexpr char kLockedByte[] = "\n";

} // namespace

namespace {

// The folder the state folders are in; empty when the system names none.
std::string StateRoot() {
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0])
        return {};
    return ToUtf8(local);
}

} // namespace

std::string StateFolder(const std::string& program) {
    const std::string root = StateRoot();
    if (program.empty() || root.empty())
        return {};
    return root + "\\" + program;
}

std::vector<std::string> StateFolderNames() {
    std::vector<std::string> names;
    std::wstring pattern;
    const std::string root = StateRoot();
    if (root.empty() || !ToWide(root + "\\*", &pattern))
        return names;
    WIN32_FIND_DATAW found;
    const HANDLE h = FindFirstFileW(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return names;
    do {
        const std::wstring name = found.cFileName;
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && name != L"." && name != L"..")
            names.push_back(ToUtf8(name));
    } while (FindNextFileW(h, &found));
    FindClose(h);
    return names;
}

bool PathExists(const std::string& path) {
    std::wstring w;
    return ToWide(path, &w) && GetFileAttributesW(w.c_str()) != INVALID_FILE_ATTRIBUTES;
}

FileResult MakeFolders(const std::string& folder, bool* made) {
    if (made)
        *made = false;
    // Past a drive ("C:\") or a share ("\\server\share\") there is nothing to make.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        if (at < folder.size() && !IsSeparator(folder[at]))
            continue;
        const std::string part = folder.substr(0, at);
        if (part.empty() || part.back() == ':' || IsSeparator(part.back()))
            continue;
        std::wstring w;
        if (!ToWide(part, &w))
            return FileResult::Failed(SystemReason(part, ERROR_INVALID_NAME));
        if (CreateDirectoryW(w.c_str(), nullptr)) {
            if (made && at == folder.size())
                *made = true;
            FlushFolderNamed(FolderOf(part));
        } else {
            const DWORD err = GetLastError();
            if (err != ERROR_ALREADY_EXISTS && err != ERROR_ACCESS_DENIED)
                return FileResult::Failed(SystemReason(part, err));
        }
    }
    std::wstring w;
    ToWide(folder, &w);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return FileResult::Failed(SystemReason(folder, GetLastError()));
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        return FileResult::Failed(folder + ": not a folder");
    return {};
}

std::string InFolder(const std::string& folder, const char* name) {
    return folder + "\\" + name;
}

namespace {

// A link (symbolic link, junction), a folder or a device is no journal and
// is never followed.
bool RegularAttributes(DWORD attributes) {
    return !(attributes &
             (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_DEVICE));
}

std::string NotRegular(const std::string& path) {
    return path + ": not a regular file";
}

} // namespace

FileResult ReadFileTail(const std::string& path, long long limit, std::string* bytes,
                        FileFound* found, long long* size) {
    bytes->clear();
    *found = FileFound::Nothing;
    *size = 0;
    const auto fail = [&](FileFound what, DWORD err) {
        *found = what;
        return FileResult::Failed(what == FileFound::NotRegular ? NotRegular(path)
                                                                : SystemReason(path, err));
    };
    std::wstring w;
    if (!ToWide(path, &w))
        return fail(FileFound::Unreadable, ERROR_INVALID_NAME);
    const DWORD attributes = GetFileAttributesW(w.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        // A missing folder on the way (PATH_NOT_FOUND) is no "no journal".
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND)
            return {};
        return fail(err == ERROR_PATH_NOT_FOUND ? FileFound::NoFolder : FileFound::Unreadable, err);
    }
    if (!RegularAttributes(attributes))
        return fail(FileFound::NotRegular, 0);
    const HANDLE h =
        CreateFileW(w.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        return fail(err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND
                        ? FileFound::NoFolder
                        : FileFound::Unreadable,
                    err);
    }
    const auto failClosing = [&](FileFound what, DWORD err) {
        CloseHandle(h);
        return fail(what, err);
    };
    LARGE_INTEGER whole{};
    if (GetFileType(h) != FILE_TYPE_DISK)
        return failClosing(FileFound::NotRegular, 0);
    if (!GetFileSizeEx(h, &whole))
        return failClosing(FileFound::Unreadable, GetLastError());
    *found = FileFound::Regular;
    *size = whole.QuadPart;
    LARGE_INTEGER from{};
    from.QuadPart = *size > limit ? *size - limit : 0;
    if (!SetFilePointerEx(h, from, nullptr, FILE_BEGIN))
        return failClosing(FileFound::Unreadable, GetLastError());
    char buf[65536];
    while (static_cast<long long>(bytes->size()) < limit) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr))
            return failClosing(FileFound::Unreadable, GetLastError());
        if (n == 0)
            break;
        const std::size_t room = static_cast<std::size_t>(limit) - bytes->size();
        bytes->append(buf, n < room ? n : room);
    }
    CloseHandle(h);
    return {};
}

namespace {

// True when `mark` (what follows the locked byte) names a Steprig process
// that still runs.
bool MarkOfLiveSteprig(const std::string& mark) {
    if (mark.rfind(kLockMark, 0) != 0)
        return false;
    const std::size_t digits = std::string(kLockMark).size();
    const std::size_t end = mark.find('\n', digits);
    if (end == std::string::npos || end == digits || end - digits > 10 ||
        mark.find_first_not_of("0123456789", digits) != end)
        return false;
    const DWORD pid = static_cast<DWORD>(std::strtoul(mark.c_str() + digits, nullptr, 10));
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return GetLastError() == ERROR_ACCESS_DENIED; // runs, as another user
    DWORD code = 0;
    const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
    CloseHandle(process);
    return runs;
}

} // namespace

// The lock is on the first byte; a Steprig writes its mark after it and lets
// others read, so that a program that finds the lock held can read whose it
// is. The file is never opened for deletion by its owner's peers, so it
// cannot be removed or replaced while held.
FolderLock::Outcome FolderLock::Take(const std::string& path, std::string* reason) {
    Release();
    std::wstring w;
    const DWORD attributes =
        ToWide(path, &w) ? GetFileAttributesW(w.c_str()) : INVALID_FILE_ATTRIBUTES;
    if (attributes != INVALID_FILE_ATTRIBUTES && !RegularAttributes(attributes)) {
        *reason = NotRegular(path);
        return Outcome::Failed;
    }
    // A scanner or indexer that has the file open without sharing holds it
    // for a moment: tried again, as the journal's replace is.
    HANDLE h = INVALID_HANDLE_VALUE;
    RetryWhileHeld([&] {
        h = Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                 OPEN_ALWAYS);
        return h != INVALID_HANDLE_VALUE;
    });
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_SHARING_VIOLATION) {
            *reason = "another program holds " + path;
            return Outcome::HeldByOther;
        }
        *reason = SystemReason(path, err);
        return Outcome::Failed;
    }
    OVERLAPPED at = {};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = GetLastError();
        char buf[64] = {};
        DWORD n = 0;
        OVERLAPPED past = {};
        past.Offset = 1;
        const bool read = ReadFile(h, buf, sizeof buf - 1, &n, &past) != 0;
        CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING) {
            if (read && MarkOfLiveSteprig(std::string(buf, n)))
                return Outcome::HeldElsewhere;
            *reason = "another program holds " + path;
            return Outcome::HeldByOther;
        }
        *reason = SystemReason(path, err);
        return Outcome::Failed;
    }
    const std::string mark =
        kLockedByte + (kLockMark + std::to_string(GetCurrentProcessId())) + "\n";
    DWORD n = 0;
    OVERLAPPED start = {};
    LARGE_INTEGER end{};
    end.QuadPart = static_cast<LONGLONG>(mark.size());
    if (!WriteFile(h, mark.data(), static_cast<DWORD>(mark.size()), &n, &start) ||
        !SetFilePointerEx(h, end, nullptr, FILE_BEGIN) || !SetEndOfFile(h)) {
        *reason = SystemReason(path, GetLastError());
        CloseHandle(h);
        return Outcome::Failed;
    }
    handle_ = FromHandle(h);
    path_ = path;
    return Outcome::Taken;
}

void FolderLock::Release() {
    if (handle_ == kNone)
        return;
    const HANDLE h = AsHandle(handle_);
    LARGE_INTEGER zero{};
    if (SetFilePointerEx(h, zero, nullptr, FILE_BEGIN))
        (void)SetEndOfFile(h);
    CloseHandle(h); // drops the lock
    handle_ = kNone;
}

bool FolderLock::Intact(std::string* reason) const {
    if (handle_ != kNone)
        return true;
    *reason = "the journal's lock is not held";
    return false;
}

FileResult DurableFile::Replace(const std::string& path, const std::string& bytes) {
    Close();
    path_ = path;
    // Made anew, never opened through a link a name left there points at.
    const std::string temp = path + ".new";
    std::wstring wTemp, wPath;
    if (ToWide(temp, &wTemp))
        (void)DeleteFileW(wTemp.c_str());
    const HANDLE h = Open(temp, GENERIC_WRITE, 0, CREATE_NEW);
    if (h == INVALID_HANDLE_VALUE)
        return FileResult::Failed(SystemReason(temp, GetLastError()));
    ToWide(path, &wPath);
    // A scanner or backup program that holds the old file for a moment
    // blocks the replace: it is tried again, as the position file's save is.
    // The file stays open for appending; writes go to its end, since this
    // program alone writes it.
    HANDLE log = INVALID_HANDLE_VALUE;
    const FileResult replaced = ReplaceFromTemporary(h, wTemp, wPath, bytes, &log);
    if (!replaced.ok)
        return replaced;
    handle_ = FromHandle(log);
    return {};
}

// The handle Replace keeps shares no deletion: the file cannot be removed or
// replaced while it is open.
bool DurableFile::StillAtPath() const {
    return handle_ != kNone;
}

FileResult DurableFile::Append(const std::string& bytes) {
    if (handle_ == kNone)
        return FileResult::Failed("the journal is not open");
    const HANDLE h = AsHandle(handle_);
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h))
        return FileResult::Failed(SystemReason(path_, GetLastError()));
    return {};
}

void DurableFile::Close() {
    if (handle_ == kNone)
        return;
    CloseHandle(AsHandle(handle_));
    handle_ = kNone;
}

FileResult AppendToFile(const std::string& path, const std::string& bytes) {
    const HANDLE h = Open(path, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE)
        return FileResult::Failed(SystemReason(path, GetLastError()));
    const bool ok = WriteAll(h, bytes);
    const DWORD err = GetLastError();
    CloseHandle(h);
    return ok ? FileResult{} : FileResult::Failed(SystemReason(path, err));
}

long long FileSize(const std::string& path) {
    std::wstring w;
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!ToWide(path, &w) || !GetFileAttributesExW(w.c_str(), GetFileExInfoStandard, &data))
        return 0;
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

FileResult MoveOver(const std::string& from, const std::string& to) {
    std::wstring wFrom, wTo;
    if (!ToWide(from, &wFrom) || !ToWide(to, &wTo))
        return FileResult::Failed(SystemReason(to, ERROR_INVALID_NAME));
    if (!MoveFileExW(wFrom.c_str(), wTo.c_str(), MOVEFILE_REPLACE_EXISTING))
        return FileResult::Failed(SystemReason(to, GetLastError()));
    return {};
}

} // namespace steprig
