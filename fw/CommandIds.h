// Command numbers shared by dialogs and message boxes.
#pragma once

namespace steprig {

// The OK and cancel commands, and the answers of a message box.
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The system command that closes a window.
constexpr unsigned SC_CLOSE = 0xF060;

} // namespace steprig
