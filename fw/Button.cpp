/*
 * Forwards each call to the attached Qt button; when nothing is attached, writes do nothing,
 * IsWindowEnabled gives false and GetWindowText gives an empty string.
 */
#include "fw/Button.h"

#include <QAbstractButton>

namespace steprig {

void CButton::EnableWindow(bool bEnable) {
    if (m_pButton)
        m_pButton->setEnabled(bEnable);
}

bool CButton::IsWindowEnabled() const {
    return m_pButton && m_pButton->isEnabled();
}

void CButton::SetWindowText(const std::string& text) {
    if (m_pButton)
        m_pButton->setText(QString::fromUtf8(text.c_str()));
}

std::string CButton::GetWindowText() const {
    return m_pButton ? m_pButton->text().toStdString() : std::string();
}

} // namespace steprig
