// The busy cursor, and what goes with it: while it shows, the windows keep
// painting and answering the desktop but take no input.
#pragma once

namespace steprig {

// Shows the busy cursor and swallows keyboard and mouse input until the
// matching EndWaitCursor; calls nest.
void BeginWaitCursor();
void EndWaitCursor();
bool IsWaitCursorShown();

// Handles pending window events other than input: painting, exposure,
// moves. Long waits call it so that the window stays alive.
void PumpEventsExceptInput();

} // namespace steprig
