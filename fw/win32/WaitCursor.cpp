// Placeholder until the Win32 wait cursor is written.
#include "fw/WaitCursor.h"

namespace steprig {

void BeginWaitCursor() {}
void EndWaitCursor() {}
bool IsWaitCursorShown() {
    return false;
}
void ArmStop(CDialog&, int, std::function<void()>) {}
void DisarmStop() {}
void PumpEventsExceptInput() {}

} // namespace steprig
