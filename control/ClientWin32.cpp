// The client's connection on Windows. The pipe's owner must be this user:
// a pipe of that name made by anyone else is not believed, and the server
// may only identify the client, never act as it.
#include "control/ClientChannel.h"
#include "control/UserSidWin32.h"

// windows.h comes first: the other Win32 headers need its macros.
#include <windows.h>

#include <sddl.h>

namespace steprig {
namespace {

std::string ErrorText(DWORD error) {
    return "error " + std::to_string(error);
}

class PipeClient : public IClientChannel {
public:
    explicit PipeClient(HANDLE pipe) : m_pipe(pipe) {}
    ~PipeClient() override { CloseHandle(m_pipe); }

    bool SendAll(std::string_view bytes, std::string& reason) override {
        while (!bytes.empty()) {
            DWORD put = 0;
            if (!WriteFile(m_pipe, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr)) {
                reason = ErrorText(GetLastError());
                return false;
            }
            bytes.remove_prefix(put);
        }
        return true;
    }

    // Polls the pipe in short naps: a synchronous read would block with no
    // way to run the caller's hook.
    Wait Receive(std::string& into, int ms, std::string& reason) override {
        const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(ms);
        for (;;) {
            DWORD ready = 0;
            if (!PeekNamedPipe(m_pipe, nullptr, 0, nullptr, &ready, nullptr)) {
                const DWORD error = GetLastError();
                if (error == ERROR_BROKEN_PIPE || error == ERROR_PIPE_NOT_CONNECTED)
                    return Wait::kEnd;
                reason = ErrorText(error);
                return Wait::kError;
            }
            if (ready > 0) {
                char buffer[4096];
                DWORD got = 0;
                const DWORD want = ready < sizeof buffer ? ready : sizeof buffer;
                if (!ReadFile(m_pipe, buffer, want, &got, nullptr)) {
                    const DWORD error = GetLastError();
                    if (error == ERROR_BROKEN_PIPE)
                        return Wait::kEnd;
                    reason = ErrorText(error);
                    return Wait::kError;
                }
                into.append(buffer, got);
                return Wait::kData;
            }
            if (GetTickCount64() >= end)
                return Wait::kNothingYet;
            Sleep(5);
        }
    }

private:
    HANDLE m_pipe;
};

ConnectResult Absent(const std::string& reason) {
    ConnectResult result;
    result.absent = true;
    result.reason = reason;
    return result;
}

ConnectResult Failed(const std::string& reason) {
    ConnectResult result;
    result.reason = reason;
    return result;
}

} // namespace

ConnectResult ConnectTo(const std::string& name, int timeoutMs) {
    const std::wstring wide = Widen(name);
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs);
    for (;;) {
        const HANDLE pipe =
            CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                        SECURITY_SQOS_PRESENT | SECURITY_IDENTIFICATION, nullptr);
        if (pipe != INVALID_HANDLE_VALUE) {
            if (!PipeOwnedByThisUser(pipe)) {
                CloseHandle(pipe);
                // Not this user's server: the command runs alone, as it does
                // where no Steprig serves.
                return Absent("the pipe " + name + " is held by another user; not used");
            }
            ConnectResult result;
            result.channel = std::make_unique<PipeClient>(pipe);
            return result;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND)
            return Absent(name + ": no such pipe");
        // A pipe of this name that only another user may open.
        if (error == ERROR_ACCESS_DENIED)
            return Absent("the pipe " + name + " is held by another user; not used");
        if (error != ERROR_PIPE_BUSY)
            return Failed("cannot reach the running Steprig at " + name + " (" + ErrorText(error) +
                          ")");
        const ULONGLONG now = GetTickCount64();
        if (now >= end) {
            // A pipe busy is a server of this user that takes no more
            // connections now, never a Steprig that is not there.
            ConnectResult result;
            result.busy = true;
            result.reason = "the running Steprig at " + name + " takes no more connections now";
            return result;
        }
        WaitNamedPipeW(wide.c_str(), static_cast<DWORD>(end - now));
    }
}

} // namespace steprig
