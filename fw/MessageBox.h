// Modal message boxes: the program's name as caption, no icon, an OK button
// or Yes and No. Tests answer them through the hook instead of a window.
#pragma once

#include "fw/CommandIds.h"

#include <functional>
#include <string>

namespace steprig {

// The Windows values; where <windows.h> came first its macros stand for them.
enum MessageBoxType : unsigned {
#ifndef MB_OK
    MB_OK = 0,
#endif
#ifndef MB_YESNO
    MB_YESNO = 4,
#endif
};

struct MessageBoxCall {
    std::string text;
    std::string caption;
    unsigned type;
};

// Shows the box and returns IDOK, IDYES or IDNO.
int ShowMessageBox(const std::string& text, unsigned type = MB_OK);

// While set, boxes are not shown: the hook gets each one and gives the answer.
using MessageBoxHook = std::function<int(const MessageBoxCall&)>;
void SetMessageBoxHook(MessageBoxHook hook);

} // namespace steprig
