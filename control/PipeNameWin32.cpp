// The endpoint's name on Windows: one pipe per user, named by the user's
// SID so that two users of one machine never meet at one name.
#include "control/Channel.h"
#include "control/UserSidWin32.h"

// windows.h comes first: the other Win32 headers need its macros.
#include <windows.h>

#include <aclapi.h>
#include <memory>
#include <sddl.h>

namespace steprig {

std::wstring Widen(const std::string& text) {
    // Empty text returns before either conversion call.
    if (text.empty())
        return std::wstring();
    // The first call, given no buffer, returns only the length in wide characters; the second
    // fills a string of exactly that length.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

namespace {

// The user of a process, as text.
bool ProcessSid(HANDLE process, std::wstring& sid) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return false;
    DWORD size = 0;
    // This call only learns the size of the TokenUser data. The buffer gets at least one byte, so
    // an unknown size makes the second call fail instead of allocating nothing.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size ? size : 1]);
    LPWSTR text = nullptr;
    const bool ok =
        GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text);
    CloseHandle(token);
    if (!ok)
        return false;
    // The text from ConvertSidToStringSidW is copied into sid, then freed with LocalFree.
    sid = text;
    LocalFree(text);
    return true;
}

} // namespace

bool CurrentUserSid(std::wstring& sid, std::string& reason) {
    if (ProcessSid(GetCurrentProcess(), sid))
        return true;
    reason = "cannot read this process's user (error " + std::to_string(GetLastError()) + ")";
    return false;
}

bool ClientSid(void* pipe, std::wstring& sid) {
    ULONG pid = 0;
    // The SID read is that of the process at the pipe's client end, opened with limited query
    // rights only.
    if (!GetNamedPipeClientProcessId(static_cast<HANDLE>(pipe), &pid))
        return false;
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return false;
    const bool ok = ProcessSid(process, sid);
    CloseHandle(process);
    return ok;
}

bool PipeOwnedByThisUser(void* pipe) {
    std::wstring mine;
    std::string reason;
    if (!CurrentUserSid(mine, reason))
        return false;
    PSID owner = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetSecurityInfo(static_cast<HANDLE>(pipe), SE_KERNEL_OBJECT, OWNER_SECURITY_INFORMATION,
                        &owner, nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS)
        return false;
    LPWSTR text = nullptr;
    // owner points into descriptor, so the comparison is done before the descriptor is freed.
    const bool same = owner && ConvertSidToStringSidW(owner, &text) && mine == text;
    if (text)
        LocalFree(text);
    LocalFree(descriptor);
    return same;
}

EndpointResult DefaultEndpoint(const std::string& program, bool) {
    EndpointResult result;
    std::wstring sid;
    if (!CurrentUserSid(sid, result.reason))
        return result;
    // SID text holds only ASCII, so narrowing each wide character keeps it as it was; the name
    // becomes \\.\pipe\<program>-control-<SID>.
    result.where = "\\\\.\\pipe\\" + program + "-control-" + std::string(sid.begin(), sid.end());
    result.ok = true;
    return result;
}

} // namespace steprig
