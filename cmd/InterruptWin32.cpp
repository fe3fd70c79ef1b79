#include "cmd/Interrupt.h"

#include <windows.h>

#include <atomic>

namespace steprig {

namespace {

std::atomic<bool> g_interrupted{false};

// Runs on a thread of its own; the move sees the flag at its next wait.
BOOL WINAPI OnConsoleEvent(DWORD event) {
    if (event == CTRL_C_EVENT || event == CTRL_BREAK_EVENT || event == CTRL_CLOSE_EVENT) {
        g_interrupted = true;
        return TRUE;
    }
    return FALSE;
}

} // namespace

void CatchInterrupts() {
    SetConsoleCtrlHandler(&OnConsoleEvent, TRUE);
}

bool Interrupted() {
    return g_interrupted;
}

} // namespace steprig
