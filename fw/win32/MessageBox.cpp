// Placeholder until the Win32 message box is written.
#include "fw/MessageBox.h"

namespace steprig {

int ShowMessageBox(const std::string&, unsigned type) {
    return type == MB_YESNO ? IDNO : IDOK;
}
void SetMessageBoxHook(MessageBoxHook) {}

} // namespace steprig
