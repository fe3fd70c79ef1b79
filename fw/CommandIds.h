// Command numbers shared by dialogs and message boxes. The values are the
// Windows ones; where <windows.h> came first its macros stand for them.
#pragma once

namespace steprig {

// The OK and cancel commands, and the answers of a message box.
#ifndef IDOK
constexpr int IDOK = 1;
#endif
#ifndef IDCANCEL
constexpr int IDCANCEL = 2;
#endif
#ifndef IDYES
constexpr int IDYES = 6;
#endif
#ifndef IDNO
constexpr int IDNO = 7;
#endif

// The system command that closes a window.
#ifndef SC_CLOSE
constexpr unsigned SC_CLOSE = 0xF060;
#endif

} // namespace steprig
