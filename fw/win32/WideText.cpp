/*
 * Converts between UTF-8 std::string and UTF-16 std::wstring with the Win32 conversion calls.
 * Empty input gives empty output, and any failed conversion also gives an empty result.
 */
#include "fw/win32/WideText.h"

#include <windows.h>

namespace steprig {

namespace {

std::wstring Decode(UINT codePage, DWORD flags, const std::string& text) {
    // Measures first, then fills a buffer of exactly that size. An error, including invalid bytes
    // when MB_ERR_INVALID_CHARS is set, gives n of zero.
    const int n = MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0);
    if (n <= 0)
        return std::wstring();
    std::wstring out(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(codePage, flags, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

} // namespace

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    const std::wstring utf16 = Decode(CP_UTF8, MB_ERR_INVALID_CHARS, text);
    // Text that is not valid UTF-8 is decoded as code page 1252 instead.
    return utf16.empty() ? Decode(1252, 0, text) : utf16;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return std::string();
    const int size = static_cast<int>(text.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return std::string();
    std::string out(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), n, nullptr, nullptr);
    return out;
}

} // namespace steprig
