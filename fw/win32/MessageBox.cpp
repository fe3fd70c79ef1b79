#include "fw/MessageBox.h"
#include "fw/Backend.h"
#include "fw/win32/OwnerWindow.h"
#include "fw/win32/WaitState.h"
#include "fw/win32/WideText.h"

#include <windows.h>

namespace steprig {

int RunMessageBox(const MessageBoxCall& call) {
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

} // namespace steprig
