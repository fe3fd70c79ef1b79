// Placeholder until the Win32 controls are written.
#include "fw/Controls.h"

namespace steprig {

void CButton::EnableWindow(bool) {}
void CButton::SetWindowText(const std::string&) {}
int CComboBox::GetCount() const {
    return 0;
}
void CComboBox::SetItemText(int, const std::string&) {}

} // namespace steprig
