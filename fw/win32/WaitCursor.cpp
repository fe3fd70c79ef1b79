// Placeholder until the Win32 wait cursor is written.
#include "fw/WaitCursor.h"

#include "fw/win32/WaitState.h"

namespace steprig {

void BeginWaitCursor() {}
void EndWaitCursor() {}
bool IsWaitCursorShown() {
    return false;
}
void ArmStop(CDialog&, int, std::function<void()>) {}
void DisarmStop() {}
void PumpEventsExceptInput() {}
bool WaitStateHandles(HWND, UINT, WPARAM, LPARAM, INT_PTR*) {
    return false;
}

} // namespace steprig
