// The busy cursor, and what goes with it: while it shows, the windows keep
// painting and answering the desktop but take no input, except for the stop
// of a move.
#pragma once

#include <functional>

namespace steprig {

class CDialog;

// Shows the busy cursor and swallows keyboard and mouse input until the
// matching EndWaitCursor; calls nest.
void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

// Makes control `id` of `dialog` the stop of the waits that follow, until
// DisarmStop: while the busy cursor shows, a left click on that control or
// the Esc key in its window calls `onStop` (and does nothing else), and the
// cursor over the control is the normal one. All other input stays dropped.
void ArmStop(CDialog& dialog, int id, std::function<void()> onStop);
void DisarmStop();

// Handles pending window events other than input: painting, exposure,
// moves. Long waits call it so that the window stays alive. While a stop is
// armed it takes input too, so that the stop is seen during the wait.
void PumpEventsExceptInput();

} // namespace steprig
