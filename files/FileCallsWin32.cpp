#include "files/FileCallsWin32.h"

#include "files/SystemTextWin32.h"

namespace steprig {

ReplaceFileCall g_replaceFile = &ReplaceFileW;

namespace {

// Where the folder part ends: at the last \ or /, or after a drive's colon.
std::wstring FolderPart(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/:");
    if (at == std::wstring::npos)
        return L".";
    return path[at] == L':' ? path.substr(0, at + 1) : path.substr(0, at);
}

FileResult Failed(const std::wstring& name, DWORD err) {
    return FileResult::Failed(SystemReason(ToUtf8(name), err));
}

// False, with the reason as the last error, while another handle that does
// not share deletion holds the file: a replace would fail then (and wine's
// leaves a file behind for each try).
bool Replaceable(const std::wstring& path) {
    const HANDLE h =
        CreateFileW(path.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    return true;
}

// The marks a replaced file keeps. ReplaceFileW keeps them on Windows; they
// are put back where it did not (wine), as a plain move would not.
void KeepAttributes(const std::wstring& path, DWORD before) {
    constexpr DWORD kKept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                            FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;
    const DWORD now = GetFileAttributesW(path.c_str());
    if (now == INVALID_FILE_ATTRIBUTES || (now & kKept) == (before & kKept))
        return;
    const DWORD wanted = (now & ~kKept) | (before & kKept);
    (void)SetFileAttributesW(path.c_str(), wanted ? wanted : FILE_ATTRIBUTE_NORMAL);
}

// Moves `from` over `to`, tried again while another program holds either.
bool MoveOverHeld(const std::wstring& from, const std::wstring& to) {
    return RetryWhileHeld([&] {
        return MoveFileExW(from.c_str(), to.c_str(),
                           MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
    });
}

// Puts the written temporary file in the target's place, so that the old
// file or the new one is at the target's path, never neither. ReplaceFileW
// is given a backup name: where it fails part way, the old file is then
// still at its path (UNABLE_TO_MOVE_REPLACEMENT, UNABLE_TO_REMOVE_REPLACED)
// or at the backup (UNABLE_TO_MOVE_REPLACEMENT_2), the new one at its own
// name. A move finishes the job, or else the old file goes back.
bool PutInPlace(const std::wstring& temp, const std::wstring& target) {
    const DWORD before = GetFileAttributesW(target.c_str());
    if (before == INVALID_FILE_ATTRIBUTES)
        return MoveOverHeld(temp, target);
    const std::wstring backup = temp + L".old";
    (void)DeleteFileW(backup.c_str());
    DWORD error = ERROR_SUCCESS;
    const bool replaced = RetryWhileHeld([&] {
        if (!Replaceable(target))
            return false;
        if (g_replaceFile(target.c_str(), temp.c_str(), backup.c_str(),
                          REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr))
            return true;
        error = GetLastError();
        return false;
    });
    bool placed = replaced;
    if (!replaced && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT_2) {
        placed = MoveOverHeld(temp, target);
        if (!placed) {
            error = GetLastError();
            (void)MoveOverHeld(backup, target);
        }
    } else if (!replaced && error == ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
        placed = MoveOverHeld(temp, target);
        if (!placed)
            error = GetLastError();
    }
    if (!placed) {
        if (error != ERROR_SUCCESS)
            SetLastError(error);
        return false;
    }
    (void)DeleteFileW(backup.c_str());
    KeepAttributes(target, before);
    return true;
}

} // namespace

bool WriteAll(HANDLE h, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        DWORD n = 0;
        const DWORD want = static_cast<DWORD>(bytes.size() - done);
        if (!WriteFile(h, bytes.data() + done, want, &n, nullptr))
            return false;
        if (n == 0) {
            SetLastError(ERROR_WRITE_FAULT);
            return false;
        }
        done += n;
    }
    return true;
}

// NTFS takes a folder handle opened for writing; where the system refuses,
// the flush of the file inside it is what remains.
void FlushFolder(const std::wstring& folder) {
    const HANDLE h = CreateFileW(folder.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return;
    (void)FlushFileBuffers(h);
    CloseHandle(h);
}

FileResult ReplaceFromTemporary(HANDLE h, const std::wstring& temp, const std::wstring& target,
                                const std::string& bytes, HANDLE* kept) {
    if (!WriteAll(h, bytes) || !FlushFileBuffers(h)) {
        const DWORD err = GetLastError();
        CloseHandle(h);
        DeleteFileW(temp.c_str());
        return Failed(temp, err);
    }
    if (!CloseHandle(h)) {
        const DWORD err = GetLastError();
        DeleteFileW(temp.c_str());
        return Failed(temp, err);
    }
    if (!PutInPlace(temp, target)) {
        const DWORD err = GetLastError();
        // The new file goes only when the target's path holds a file:
        // where both moves failed it is the last copy there is.
        if (GetFileAttributesW(target.c_str()) != INVALID_FILE_ATTRIBUTES)
            DeleteFileW(temp.c_str());
        return Failed(target, err);
    }
    // GENERIC_WRITE: FlushFileBuffers needs it.
    HANDLE moved = INVALID_HANDLE_VALUE;
    RetryWhileHeld([&] {
        moved = CreateFileW(target.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
        return moved != INVALID_HANDLE_VALUE;
    });
    if (moved == INVALID_HANDLE_VALUE)
        return Failed(target, GetLastError());
    LARGE_INTEGER zero{};
    if (!SetFilePointerEx(moved, zero, nullptr, FILE_END) || !FlushFileBuffers(moved)) {
        const DWORD err = GetLastError();
        CloseHandle(moved);
        return Failed(target, err);
    }
    FlushFolder(FolderPart(target));
    if (kept)
        *kept = moved;
    else
        CloseHandle(moved);
    return {};
}

} // namespace steprig
