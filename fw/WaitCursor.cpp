// The nesting of the wait: only the outermost Begin and End reach the
// backend.

#include "fw/WaitCursor.h"

#include "fw/Backend.h"

namespace steprig {

namespace {

int g_nWaitDepth = 0;

} // namespace

void BeginWaitCursor() {
    if (g_nWaitDepth++ > 0)
        return;
    StartWaitState();
}

void EndWaitCursor() {
    if (g_nWaitDepth == 0)
        return;
    if (g_nWaitDepth > 1) {
        --g_nWaitDepth;
        return;
    }
    DropWaitInput();
    g_nWaitDepth = 0;
    EndWaitState();
}

bool IsWaitCursorShown() {
    return g_nWaitDepth > 0;
}

} // namespace steprig
