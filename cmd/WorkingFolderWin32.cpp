/*
 * Gets the working folder from Windows as wide text and converts it to UTF-8; empty when a call
 * fails.
 */
#include "cmd/WorkingFolder.h"

#include <windows.h>

namespace steprig {

std::string WorkingFolder() {
    // With no buffer, the call returns the size needed, null included.
    const DWORD size = GetCurrentDirectoryW(0, nullptr);
    if (size == 0)
        return std::string();
    std::wstring wide(size, L'\0');
    const DWORD n = GetCurrentDirectoryW(size, wide.data());
    // A count at or above size means the folder grew between the two calls.
    if (n == 0 || n >= size)
        return std::string();
    wide.resize(n);
    // Without an output buffer, this call only counts the UTF-8 bytes.
    const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(n), nullptr, 0,
                                          nullptr, nullptr);
    std::string out(static_cast<std::size_t>(bytes), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(n), out.data(), bytes, nullptr,
                        nullptr);
    return out;
}

} // namespace steprig
