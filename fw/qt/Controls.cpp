/*
 * Implements CButton and CComboBox operations by looking up the control's Qt widget through its
 * dialog's window and control number, then calling the matching Qt method. Each call does nothing,
 * or returns 0 for a count, when the dialog is null, its window is not built yet, or the number
 * names no widget of that type.
 */
#include "fw/Controls.h"

#include "fw/Dialog.h"
#include "fw/qt/DialogWindow.h"

#include <QAbstractButton>
#include <QComboBox>

namespace steprig {

namespace {

template <class W> W* Find(CDialog* pDlg, int id) {
    CDialogWindow* wnd = pDlg ? pDlg->Window() : nullptr;
    return wnd ? qobject_cast<W*>(wnd->Control(id)) : nullptr;
}

} // namespace

void CButton::EnableWindow(bool bEnable) {
    if (auto* b = Find<QAbstractButton>(m_pDlg, m_nID))
        b->setEnabled(bEnable);
}

void CButton::SetWindowText(const std::string& text) {
    if (auto* b = Find<QAbstractButton>(m_pDlg, m_nID))
        b->setText(QString::fromUtf8(text.c_str()));
}

int CComboBox::GetCount() const {
    auto* c = Find<QComboBox>(m_pDlg, m_nID);
    return c ? c->count() : 0;
}

// Indexes outside 0 to count-1 are ignored here rather than handed on to Qt.
void CComboBox::SetItemText(int index, const std::string& text) {
    auto* c = Find<QComboBox>(m_pDlg, m_nID);
    if (c && index >= 0 && index < c->count())
        c->setItemText(index, QString::fromUtf8(text.c_str()));
}

void CComboBox::AddString(const std::string& text) {
    if (auto* c = Find<QComboBox>(m_pDlg, m_nID))
        c->addItem(QString::fromUtf8(text.c_str()));
}

void CComboBox::DeleteString(int index) {
    auto* c = Find<QComboBox>(m_pDlg, m_nID);
    if (c && index >= 0 && index < c->count())
        c->removeItem(index);
}

} // namespace steprig
