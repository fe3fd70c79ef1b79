#include "WineHost.h"

#include <windows.h>

#include <cstdlib>
#include <stdexcept>

namespace steprig::test {

namespace {

// wine maps the low COM numbers to /dev/ttyS*; the tests keep above them.
constexpr int kFirstCom = 20;
constexpr int kLastCom = 99;

// wine refuses the attributes of a link to a terminal (invalid parameter),
// so only "not found" counts as absent.
bool Exists(const std::string& unixPath) {
    if (GetFileAttributesW(DosPath(unixPath).c_str()) != INVALID_FILE_ATTRIBUTES)
        return true;
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

} // namespace

std::string WinePrefixPath() {
    const char* prefix = std::getenv("WINEPREFIX");
    if (!prefix || !*prefix)
        throw std::runtime_error("this test needs wine with WINEPREFIX set");
    return prefix;
}

std::wstring DosPath(const std::string& unixPath) {
    std::wstring out = L"Z:";
    for (const char c : unixPath)
        out += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
    return out;
}

bool AwaitUnixPath(const std::string& unixPath, bool present, unsigned ms) {
    const ULONGLONG end = GetTickCount64() + ms;
    while (Exists(unixPath) != present) {
        if (GetTickCount64() > end)
            return false;
        Sleep(2);
    }
    return true;
}

void StartLinuxProgram(const std::string& commandLine) {
    STARTUPINFOA si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    std::string line = commandLine;
    if (!CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        throw std::runtime_error("cannot start " + commandLine);
    if (pi.hProcess)
        CloseHandle(pi.hProcess);
    if (pi.hThread)
        CloseHandle(pi.hThread);
}

// A named mutex claims the number in every process of this wine prefix and
// goes with the process.
ComClaim::ComClaim() {
    for (int n = kFirstCom; n <= kLastCom; ++n) {
        const std::wstring name = L"steprig-test-com-" + std::to_wstring(n);
        const HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
        if (mutex && GetLastError() != ERROR_ALREADY_EXISTS) {
            m_mutex = mutex;
            m_number = n;
            // A link left by a test that died is gone now: the next one
            // made here is known to be fresh.
            DeleteFileW(DosPath(LinkPath()).c_str());
            return;
        }
        if (mutex)
            CloseHandle(mutex);
    }
    throw std::runtime_error("no free COM number for a test line");
}

ComClaim::~ComClaim() {
    if (m_mutex)
        CloseHandle(static_cast<HANDLE>(m_mutex));
}

std::string ComClaim::LinkPath() const {
    return WinePrefixPath() + "/dosdevices/com" + std::to_string(m_number);
}

} // namespace steprig::test
