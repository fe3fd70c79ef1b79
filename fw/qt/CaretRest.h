// The text caret stops blinking after a few seconds without input and stays
// shown, as the desktops do (Windows' caret timeout, GNOME's blink timeout):
// a blinking caret repaints twice a second for as long as a field has the
// focus, the only thing that woke an idle window.
#pragma once

namespace steprig {

// How long the caret blinks after the last key, click or focus change.
constexpr int kCaretBlinkForMs = 5000;

// Installs the rest once for the application; later calls do nothing.
void RestCaretWhenIdle();

} // namespace steprig
