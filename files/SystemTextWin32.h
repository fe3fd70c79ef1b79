// What both Win32 twins of the durable-file layer share: names between UTF-8
// and the wide form of every Win32 call, the system's reason for an error,
// and the retry of a file that another program holds for a moment.
#pragma once

#include <windows.h>

#include <string>

namespace steprig {

// False for text that is no valid UTF-8.
bool ToWide(const std::string& utf8, std::wstring* wide);
std::string ToUtf8(const std::wstring& wide);
// "<what>: <the system's text for err>".
std::string SystemReason(const std::string& what, DWORD err);

// A virus scanner, the search indexer, a backup program or a synced folder
// often holds a file just written for a moment: these are its errors.
bool IsHeld(DWORD error);

constexpr DWORD kHeldRetryMs = 1000;
constexpr DWORD kHeldPauseMs = 50;

// Runs `attempt` until it succeeds, fails for another reason than a held
// file, or about a second has gone by; the last error is the attempt's.
template <typename Attempt> bool RetryWhileHeld(Attempt attempt) {
    const ULONGLONG start = GetTickCount64();
    for (;;) {
        if (attempt())
            return true;
        if (!IsHeld(GetLastError()) || GetTickCount64() - start >= kHeldRetryMs)
            return false;
        Sleep(kHeldPauseMs);
    }
}

} // namespace steprig
