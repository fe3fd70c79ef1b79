// The Win32 twin of FileReplace: a temporary file in the target's folder,
// then the shared write, flush and replace (ReplaceFileW over an existing
// target, which keeps its attributes, or MoveFileExW; tried again for about
// a second while a virus scanner, the search indexer or a synced folder
// holds the file). Names are UTF-8 inside the program and wide at every Win32
// call; both \ and / separate folders.
#include "files/FileReplace.h"

#include "files/FileCallsWin32.h"
#include "files/SystemTextWin32.h"

namespace steprig {

namespace {

// A failed save, with the system's reason for `err` (by default the last
// error) about `name`.
FileResult Failure(const std::string& name, FileFailure what, DWORD err = GetLastError()) {
    return FileResult::Failed(SystemReason(name, err), what);
}

// Where the folder part ends: after the last \ or /, or after a drive's colon.
std::size_t NameStart(const std::wstring& path) {
    const std::size_t at = path.find_last_of(L"\\/:");
    return at == std::wstring::npos ? 0 : at + 1;
}

struct Target {
    std::wstring path;
    bool exists = false;
    DWORD links = 0;
};

// The final path behind `probe`, so that a symbolic link stays and its target
// gets the new contents; the given path when the system cannot tell.
std::wstring FinalPath(HANDLE probe, const std::wstring& given) {
    wchar_t buffer[MAX_PATH * 4];
    const DWORD n = GetFinalPathNameByHandleW(probe, buffer, MAX_PATH * 4,
                                              FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
    if (n == 0 || n >= MAX_PATH * 4)
        return given;
    return std::wstring(buffer, n);
}

// False when the path names something that cannot be saved over: a folder,
// a read-only file, a device, or a path the system refuses.
bool Inspect(const std::wstring& path, Target* target) {
    target->path = path;
    const HANDLE probe =
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (probe == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    BY_HANDLE_FILE_INFORMATION info{};
    const bool known =
        GetFileInformationByHandle(probe, &info) != 0 && GetFileType(probe) == FILE_TYPE_DISK;
    if (known)
        target->path = FinalPath(probe, path);
    CloseHandle(probe);
    if (!known || (info.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY)))
        return false;
    target->exists = true;
    target->links = info.nNumberOfLinks;
    return true;
}

// Writes, cuts off the rest, flushes and closes `h`; closes it in every case.
bool FillAndClose(HANDLE h, const std::string& bytes) {
    bool ok = WriteAll(h, bytes);
    ok = ok && SetEndOfFile(h) != 0;
    ok = FlushFileBuffers(h) != 0 && ok;
    ok = CloseHandle(h) != 0 && ok;
    return ok;
}

// Overwrites from the start and then cuts off the rest: a file that does not
// grow needs no new space.
FileResult WriteInPlace(const std::wstring& path, const std::string& bytes) {
    HANDLE h = INVALID_HANDLE_VALUE;
    const bool opened = RetryWhileHeld([&] {
        h = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                        FILE_ATTRIBUTE_NORMAL, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    if (!opened)
        return Failure(ToUtf8(path), FileFailure::CantCreate);
    return FillAndClose(h, bytes) ? FileResult{} : Failure(ToUtf8(path), FileFailure::CantWrite);
}

// A new, empty file beside the target, under a name no other file has.
HANDLE CreateTemporary(const std::wstring& target, std::wstring* temp, DWORD* error) {
    const std::size_t at = NameStart(target);
    const std::wstring stem = target.substr(0, at) + L"." + target.substr(at) + L".";
    const unsigned seed = GetCurrentProcessId() * 2654435761u ^ GetTickCount();
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        *temp = stem + std::to_wstring((seed + attempt * 7919u) % 1000000u);
        const HANDLE h = CreateFileW(temp->c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                     FILE_ATTRIBUTE_NORMAL, nullptr);
        if (h != INVALID_HANDLE_VALUE)
            return h;
        *error = GetLastError();
        if (*error != ERROR_FILE_EXISTS && *error != ERROR_ALREADY_EXISTS)
            break;
    }
    return INVALID_HANDLE_VALUE;
}

} // namespace

FileResult ReplaceFileContents(const std::string& path, const std::string& bytes) {
    std::wstring wide;
    Target target;
    if (path.empty() || !ToWide(path, &wide) || !Inspect(wide, &target))
        return Failure(path, FileFailure::CantCreate);
    if (target.links > 1)
        return WriteInPlace(target.path, bytes);

    std::wstring temp;
    DWORD error = 0;
    const HANDLE h = CreateTemporary(target.path, &temp, &error);
    if (h == INVALID_HANDLE_VALUE) {
        // A folder closed to new files, but the file itself is writable.
        if (target.exists && error == ERROR_ACCESS_DENIED)
            return WriteInPlace(target.path, bytes);
        return Failure(path, FileFailure::CantCreate, error);
    }
    return ReplaceFromTemporary(h, temp, target.path, bytes, nullptr);
}

std::FILE* OpenFileForReading(const std::string& path) {
    std::wstring wide;
    if (!ToWide(path, &wide))
        return nullptr;
    return _wfopen(wide.c_str(), L"rb");
}

} // namespace steprig
