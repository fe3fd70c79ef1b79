#include "fw/MessageBox.h"

#include "fw/WinApp.h"
#include "fw/win32/OwnerWindow.h"
#include "fw/win32/WaitState.h"
#include "fw/win32/WideText.h"

#include <windows.h>

namespace steprig {

namespace {

MessageBoxHook& Hook() {
    static MessageBoxHook hook;
    return hook;
}

int ShowWin32Box(const MessageBoxCall& call) {
    const HWND owner = OwnerWindow();
    // Without an owner the box still keeps every window of the program
    // from taking clicks while it shows.
    const UINT style =
        (call.type == MB_YESNO ? MB_YESNO : MB_OK) | MB_SETFOREGROUND | (owner ? 0 : MB_TASKMODAL);
    // The busy cursor belongs to the move, not to the question asked in it.
    const CWaitPause pause;
    const int answer =
        MessageBoxW(owner, Wide(call.text).c_str(), Wide(call.caption).c_str(), style);
    if (call.type == MB_YESNO)
        return answer == IDYES ? IDYES : IDNO;
    return IDOK;
}

} // namespace

int ShowMessageBox(const std::string& text, unsigned type) {
    const MessageBoxCall call{text, ProgramName(), type};
    if (Hook())
        return Hook()(call);
    return ShowWin32Box(call);
}

void SetMessageBoxHook(MessageBoxHook hook) {
    Hook() = std::move(hook);
}

} // namespace steprig
