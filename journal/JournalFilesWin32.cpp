// The Win32 twin of JournalFiles: LockFileEx for the lock, FlushFileBuffers
// for each record, MoveFileExW with write-through for a replace. Names are
// UTF-8 inside the program and wide at every Win32 call.
#include "journal/JournalFiles.h"

#include <windows.h>

#include <cstdlib>
#include <string>

namespace steprig {

namespace {

// Two passes: the first measures, the second fills. MB_ERR_INVALID_CHARS makes text that is not
// valid UTF-8 fail, so a bad name is refused instead of quietly naming another file. Empty input
// returns true at once, because a zero-length call would report failure.
bool ToWide(const std::string& utf8, std::wstring* wide) {
    wide->clear();
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    wide->resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &(*wide)[0], n) ==
           n;
}

// Same two passes; a failed conversion gives an empty string.
std::string ToUtf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &out[0], n, nullptr, nullptr);
    return out;
}

// FormatMessageW allocates the text, which LocalFree releases; if there is no text, the reason is
// "error N". Trailing CR, LF and periods are cut, so "Access is denied.\r\n" becomes "path: Access
// is denied".
std::string SystemReason(const std::string& what, DWORD err) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string why = n && text ? ToUtf8(std::wstring(text, n)) : "error " + std::to_string(err);
    if (text)
        LocalFree(text);
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
        why.pop_back();
    return what + ": " + why;
}

// A name that is not valid UTF-8 sets ERROR_INVALID_NAME as the last error, so callers report it
// through GetLastError like any other open failure.
HANDLE Open(const std::string& path, DWORD access, DWORD share, DWORD disposition) {
    std::wstring w;
    if (!ToWide(path, &w)) {
        SetLastError(ERROR_INVALID_NAME);
        return INVALID_HANDLE_VALUE;
    }
    return CreateFileW(w.c_str(), access, share, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                       nullptr);
}

// Loops over short writes; a write of zero bytes counts as a failure, so the loop cannot spin.
bool WriteAll(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD chunk = static_cast<DWORD>(bytes.size() - done);
        if (!WriteFile(h, bytes.data() + done, chunk, &n, nullptr) || n == 0)
            return false;
        done += n;
    }
    return true;
}

// The header keeps the handle as a long long on both platforms; the value travels through INT_PTR,
// so it keeps its bits either way.
HANDLE AsHandle(long long h) {
    return reinterpret_cast<HANDLE>(static_cast<INT_PTR>(h));
}

long long FromHandle(HANDLE h) {
    return static_cast<long long>(reinterpret_cast<INT_PTR>(h));
}

// Win32 accepts either slash as a separator.
bool IsSeparator(char c) {
    return c == '\\' || c == '/';
}

} // namespace

std::string DefaultStateFolder() {
    // The wide call keeps non-ASCII user names intact; an unset or empty LOCALAPPDATA gives an
    // empty result.
    const wchar_t* local = _wgetenv(L"LOCALAPPDATA");
    if (!local || !local[0])
        return {};
    return ToUtf8(local) + "\\Steprig";
}

FileResult MakeFolders(const std::string& folder) {
    // Past a drive ("C:\") or a share ("\\server\share\") there is nothing to make.
    for (std::size_t at = 1; at <= folder.size(); ++at) {
        // For "C:\a\b": "C:" is skipped, then "C:\a" and "C:\a\b" are created. ERROR_ACCESS_DENIED
        // is passed over like an existing folder, and the attribute check below decides whether
        // the whole path is a usable folder.
        if (at < folder.size() && !IsSeparator(folder[at]))
            continue;
        const std::string part = folder.substr(0, at);
        if (part.empty() || part.back() == ':' || IsSeparator(part.back()))
            continue;
        std::wstring w;
        if (!ToWide(part, &w))
            return FileResult::Failed(SystemReason(part, ERROR_INVALID_NAME));
        if (!CreateDirectoryW(w.c_str(), nullptr)) {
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

// Every share mode is allowed so the file can be read while it is open elsewhere. Path-not-found,
// given when the folder is missing, counts as no file, just like file-not-found.
FileResult ReadWholeFile(const std::string& path, std::string* bytes, bool* exists) {
    bytes->clear();
    *exists = false;
    const HANDLE h = Open(path, GENERIC_READ,
                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_FILE_NOT_FOUND || err == ERROR_PATH_NOT_FOUND)
            return {};
        return FileResult::Failed(SystemReason(path, err));
    }
    *exists = true;
    char buf[65536];
    for (;;) {
        DWORD n = 0;
        if (!ReadFile(h, buf, sizeof buf, &n, nullptr)) {
            const DWORD err = GetLastError();
            CloseHandle(h);
            return FileResult::Failed(SystemReason(path, err));
        }
        if (n == 0)
            break;
        bytes->append(buf, n);
    }
    CloseHandle(h);
    return {};
}

// The file is created if missing and shares read and write but not delete. A sharing violation at
// open means another process holds it without sharing, which is reported as HeldElsewhere.
CFolderLock::Outcome CFolderLock::Take(const std::string& path, std::string* reason) {
    Release();
    const HANDLE h =
        Open(path, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_ALWAYS);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD err = GetLastError();
        if (err == ERROR_SHARING_VIOLATION)
            return Outcome::HeldElsewhere;
        *reason = SystemReason(path, err);
        return Outcome::Failed;
    }
    OVERLAPPED at = {};
    // Locks one byte at offset 0, since the zeroed OVERLAPPED gives that offset. FAIL_IMMEDIATELY
    // makes a held lock return at once; ERROR_IO_PENDING is counted as held too.
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        if (err == ERROR_LOCK_VIOLATION || err == ERROR_IO_PENDING)
            return Outcome::HeldElsewhere;
        *reason = SystemReason(path, err);
        return Outcome::Failed;
    }
    m_handle = FromHandle(h);
    return Outcome::Taken;
}

void CFolderLock::Release() {
    if (m_handle == kNone)
        return;
    CloseHandle(AsHandle(m_handle)); // drops the lock
    m_handle = kNone;
}

// The temporary file is opened with no sharing, so nothing else opens it mid-write. Both wide
// names are made before writing so DeleteFileW has them on failure. Flushing before the move means
// `path` never names unflushed bytes.
FileResult CDurableFile::Replace(const std::string& path, const std::string& bytes) {
    Close();
    const std::string temp = path + ".new";
    const HANDLE h = Open(temp, GENERIC_WRITE, 0, CREATE_ALWAYS);
    if (h == INVALID_HANDLE_VALUE)
        return FileResult::Failed(SystemReason(temp, GetLastError()));
    std::wstring wTemp, wPath;
    ToWide(temp, &wTemp);
    ToWide(path, &wPath);
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        DeleteFileW(wTemp.c_str());
        return FileResult::Failed(SystemReason(temp, err));
    }
    CloseHandle(h);
    // Write-through: the move is on the disk before the call returns.
    if (!MoveFileExW(wTemp.c_str(), wPath.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        DeleteFileW(wTemp.c_str());
        return FileResult::Failed(SystemReason(path, err));
    }
    // FILE_APPEND_DATA alone sends every write to the end; FILE_SHARE_READ lets readers in but no
    // other writer.
    const HANDLE log = Open(path, FILE_APPEND_DATA, FILE_SHARE_READ, OPEN_EXISTING);
    if (log == INVALID_HANDLE_VALUE)
        return FileResult::Failed(SystemReason(path, GetLastError()));
    m_handle = FromHandle(log);
    return {};
}

// FlushFileBuffers puts the written bytes on the disk before returning; it does here what
// fdatasync does on POSIX.
FileResult CDurableFile::Append(const std::string& bytes) {
    if (m_handle == kNone)
        return FileResult::Failed("the journal is not open");
    const HANDLE h = AsHandle(m_handle);
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h))
        return FileResult::Failed(SystemReason("journal", GetLastError()));
    return {};
}

void CDurableFile::Close() {
    if (m_handle == kNone)
        return;
    CloseHandle(AsHandle(m_handle));
    m_handle = kNone;
}

// The file is created if missing, and nothing is flushed. The error is read before CloseHandle can
// replace it.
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
    // Joins the two 32-bit halves: high 1 and low 5 give 4294967301. Any failure gives 0.
    return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// Without write-through, this move is not made durable before the call returns.
FileResult MoveOver(const std::string& from, const std::string& to) {
    std::wstring wFrom, wTo;
    if (!ToWide(from, &wFrom) || !ToWide(to, &wTo))
        return FileResult::Failed(SystemReason(to, ERROR_INVALID_NAME));
    if (!MoveFileExW(wFrom.c_str(), wTo.c_str(), MOVEFILE_REPLACE_EXISTING))
        return FileResult::Failed(SystemReason(to, GetLastError()));
    return {};
}

} // namespace steprig
