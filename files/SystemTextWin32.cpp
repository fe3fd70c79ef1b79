/*
 * Converts names between UTF-8 and the UTF-16 form that Win32 calls take, turns an error code into
 * readable text, and sorts out the errors that RetryWhileHeld retries on. Each conversion runs
 * twice: first to get the length, then to fill the buffer.
 */
#include "files/SystemTextWin32.h"

namespace steprig {

bool ToWide(const std::string& utf8, std::wstring* wide) {
    wide->clear();
    if (utf8.empty())
        return true;
    const int size = static_cast<int>(utf8.size());
    // MB_ERR_INVALID_CHARS makes bad UTF-8 fail here, so ToWide returns false instead of
    // substituting characters.
    const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, nullptr, 0);
    if (n <= 0)
        return false;
    wide->resize(static_cast<std::size_t>(n));
    return MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(), size, &(*wide)[0], n) ==
           n;
}

std::string ToUtf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    // A failed conversion returns an empty string, the same as empty input.
    if (n <= 0)
        return {};
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &out[0], n, nullptr, nullptr);
    return out;
}

std::string SystemReason(const std::string& what, DWORD err) {
    wchar_t* text = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                       FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, err, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    // When the system has no text for the code, the reason falls back to "error " followed by the
    // number.
    std::string why = n && text ? ToUtf8(std::wstring(text, n)) : "error " + std::to_string(err);
    if (text)
        LocalFree(text);
    // A message such as "Access is denied.\r\n" is cut to "Access is denied", so it reads well
    // after "what: ".
    while (!why.empty() && (why.back() == '\n' || why.back() == '\r' || why.back() == '.'))
        why.pop_back();
    return what + ": " + why;
}

bool IsHeld(DWORD error) {
    switch (error) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    // Access denied also counts as held, so a file that is truly closed to writing is retried
    // until about a second has passed.
    case ERROR_ACCESS_DENIED:
    case ERROR_UNABLE_TO_REMOVE_REPLACED:
        return true;
    default:
        return false;
    }
}

} // namespace steprig
