// What the wait state asks of every dialog's window procedure: while the busy
// cursor shows, the cursor over a window is the busy one (the normal one
// over an armed stop), and the desktop's requests to close or move the
// window are dropped like the rest of the input.
#pragma once

#include <windows.h>

namespace steprig {

// Called by a dialog's procedure before it handles a message; true when the
// wait state has handled it, with the dialog procedure's result in *result.
bool WaitStateHandles(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

// Held while a message box or file dialog shows: a box shown during a wait
// gets the normal cursor and the input, and input queued before it (such as
// an Enter pressed during the move) is dropped instead of answering it.
class CWaitPause {
public:
    CWaitPause();
    ~CWaitPause();
    CWaitPause(const CWaitPause&) = delete;
    CWaitPause& operator=(const CWaitPause&) = delete;
};

} // namespace steprig
