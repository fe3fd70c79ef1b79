// The platform-neutral half of CDialog: data exchange and the default
// command handlers. Building and running the window is the platform's.

#include "fw/Dialog.h"

#include "fw/DataExchange.h"
#include "fw/MessageBox.h"

namespace steprig {

// The caption given to SetCaption wins over the template's; a null template caption gives an empty
// string.
std::string CDialog::Caption() const {
    if (!m_strCaption.empty())
        return m_strCaption;
    return m_template.caption ? m_template.caption : "";
}

bool CDialog::UpdateData(bool bSaveAndValidate) {
    // The exchange is refused before the window exists and while a failure is being reported,
    // since the message box and the focus move could start another exchange.
    if (!m_pWnd || m_bReportingFailure)
        return false;
    CDataExchange dx(this, bSaveAndValidate);
    DoDataExchange(&dx);
    return !dx.m_bFailed;
}

void CDialog::DoDataExchange(CDataExchange*) {}

bool CDialog::OnInitDialog() {
    UpdateData(false);
    return true;
}

void CDialog::OnOK() {
    // A failed take leaves the dialog running, with the focus on the bad field.
    if (!UpdateData(true))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() {
    EndDialog(IDCANCEL);
}

void CDialog::OnCommand(Notify code, int id, std::function<void()> handler) {
    m_routes.push_back({code, id, std::move(handler)});
}

void CDataExchange::Fail(int id, const char* message) {
    m_bFailed = true;
    // The flag stays set around the box and the focus move so that any UpdateData or focus
    // notification they trigger does nothing.
    m_pDlgWnd->m_bReportingFailure = true;
    ShowMessageBox(message, MB_OK);
    m_pDlgWnd->GotoDlgCtrl(id);
    m_pDlgWnd->m_bReportingFailure = false;
}

} // namespace steprig
