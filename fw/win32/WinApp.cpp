// The program's name on Win32: the name given to CWinApp::Run, else the
// executable's base name.

#include "fw/WinApp.h"
#include "fw/Backend.h"

#include "fw/win32/WideText.h"

#include <windows.h>

namespace steprig {

namespace {

// The name given to CWinApp::Run; empty for the executable's.
std::string& GivenName() {
    static std::string name;
    return name;
}

} // namespace

void StartProgram(const std::string& program) {
    GivenName() = program;
}

std::string ProgramName() {
    if (!GivenName().empty())
        return GivenName();
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return Utf8(name);
}

} // namespace steprig
