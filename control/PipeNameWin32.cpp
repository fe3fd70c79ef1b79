// The endpoint's name on Windows: one pipe per user, named by the user's
// SID so that two users of one machine never meet at one name.
#include "control/Channel.h"
#include "control/UserSidWin32.h"

// windows.h comes first: the other Win32 headers need its macros.
#include <windows.h>

#include <memory>
#include <sddl.h>

namespace steprig {

std::wstring Widen(const std::string& text) {
    if (text.empty())
        return std::wstring();
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &wide[0], n);
    return wide;
}

bool CurrentUserSid(std::wstring& sid, std::string& reason) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token)) {
        reason = "cannot read this process's user (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[size ? size : 1]);
    LPWSTR text = nullptr;
    const bool ok =
        GetTokenInformation(token, TokenUser, buffer.get(), size, &size) &&
        ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(buffer.get())->User.Sid, &text);
    CloseHandle(token);
    if (!ok) {
        reason = "cannot read this process's user (error " + std::to_string(GetLastError()) + ")";
        return false;
    }
    sid = text;
    LocalFree(text);
    return true;
}

EndpointResult DefaultEndpoint(const std::string& program, bool) {
    EndpointResult result;
    std::wstring sid;
    if (!CurrentUserSid(sid, result.reason))
        return result;
    result.where =
        "\\\\.\\pipe\\" + program + "-control-" + std::string(sid.begin(), sid.end());
    result.ok = true;
    return result;
}

} // namespace steprig
