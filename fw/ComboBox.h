// A drop-down list object attached to a control of a dialog.
#pragma once

#include <string>

class QComboBox;

namespace steprig {

class CComboBox {
public:
    void Attach(QComboBox* combo) { m_pCombo = combo; }
    bool IsAttached() const { return m_pCombo != nullptr; }

    int GetCount() const;
    // Replaces the text of item index; the selection stays where it is.
    void SetItemText(int index, const std::string& text);
    std::string GetItemText(int index) const;

private:
    QComboBox* m_pCombo = nullptr;
};

} // namespace steprig
