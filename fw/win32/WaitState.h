// What the wait state asks of every dialog's window procedure: while the busy
// cursor shows, the cursor over a window is the busy one (the normal one
// over an armed stop).
#pragma once

#include <windows.h>

namespace steprig {

// Called by a dialog's procedure before it handles a message; true when the
// wait state has handled it, with the dialog procedure's result in *result.
bool WaitStateHandles(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam, INT_PTR* result);

} // namespace steprig
