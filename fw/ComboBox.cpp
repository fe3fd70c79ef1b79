/*
 * Forwards to the attached QComboBox. When nothing is attached, the count is 0, writes do nothing
 * and reads return empty text.
 */
#include "fw/ComboBox.h"

#include <QComboBox>

namespace steprig {

int CComboBox::GetCount() const {
    return m_pCombo ? m_pCombo->count() : 0;
}

void CComboBox::SetItemText(int index, const std::string& text) {
    // An index outside 0 to count minus 1 is ignored.
    if (m_pCombo && index >= 0 && index < m_pCombo->count())
        m_pCombo->setItemText(index, QString::fromUtf8(text.c_str()));
}

std::string CComboBox::GetItemText(int index) const {
    return m_pCombo ? m_pCombo->itemText(index).toStdString() : std::string();
}

} // namespace steprig
