// Placeholder until the Win32 dialog is written: builds nothing.
#include "fw/Dialog.h"

#include "fw/win32/DialogWindow.h"

namespace steprig {

CDialog::CDialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}
CDialog::~CDialog() = default;
void CDialog::BuildWindow() {}
void CDialog::ConnectRoutes() {}
int CDialog::DoModal() {
    return IDCANCEL;
}
void CDialog::EndDialog(int result) {
    m_nResult = result;
}
void CDialog::OnSysCommand(unsigned) {}
void CDialog::SetIcon(const CIcon&) {}
void CDialog::PostCall(std::function<void()>) {}
void CDialog::GotoDlgCtrl(int) {}

} // namespace steprig
