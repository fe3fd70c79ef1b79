#include "fw/Controls.h"

#include "fw/Dialog.h"
#include "fw/win32/DialogWindow.h"
#include "fw/win32/WideText.h"

// <windows.h> came after fw/Controls.h here: its macro would rename the
// definition below.
#undef SetWindowText

namespace steprig {

namespace {

HWND Find(CDialog* pDlg, int id) {
    CDialogWindow* wnd = pDlg ? pDlg->Window() : nullptr;
    return wnd ? wnd->Control(id) : nullptr;
}

} // namespace

void CButton::EnableWindow(bool bEnable) {
    if (HWND b = Find(m_pDlg, m_nID))
        ::EnableWindow(b, bEnable ? TRUE : FALSE);
}

void CButton::SetWindowText(const std::string& text) {
    if (HWND b = Find(m_pDlg, m_nID))
        ::SetWindowTextW(b, Wide(text).c_str());
}

int CComboBox::GetCount() const {
    HWND c = Find(m_pDlg, m_nID);
    const LRESULT n = c ? SendMessageW(c, CB_GETCOUNT, 0, 0) : 0;
    return n == CB_ERR ? 0 : static_cast<int>(n);
}

// A list item's text cannot be changed in place: the item is replaced, and
// the selection put back.
void CComboBox::SetItemText(int index, const std::string& text) {
    HWND c = Find(m_pDlg, m_nID);
    if (!c || index < 0 || index >= GetCount())
        return;
    const LRESULT selected = SendMessageW(c, CB_GETCURSEL, 0, 0);
    // The new text goes in first: should that fail, the old item stays.
    const LRESULT r =
        SendMessageW(c, CB_INSERTSTRING, index, reinterpret_cast<LPARAM>(Wide(text).c_str()));
    if (r == CB_ERR || r == CB_ERRSPACE)
        return;
    SendMessageW(c, CB_DELETESTRING, index + 1, 0);
    SendMessageW(c, CB_SETCURSEL, selected, 0);
}

void CComboBox::AddString(const std::string& text) {
    if (HWND c = Find(m_pDlg, m_nID))
        SendMessageW(c, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(text).c_str()));
}

void CComboBox::DeleteString(int index) {
    HWND c = Find(m_pDlg, m_nID);
    if (c && index >= 0 && index < GetCount())
        SendMessageW(c, CB_DELETESTRING, index, 0);
}

} // namespace steprig
