// A button object attached to a control of a dialog.
#pragma once

#include <string>

class QAbstractButton;

namespace steprig {

class CButton {
public:
    void Attach(QAbstractButton* button) { m_pButton = button; }
    bool IsAttached() const { return m_pButton != nullptr; }

    void EnableWindow(bool bEnable = true);
    bool IsWindowEnabled() const;
    void SetWindowText(const std::string& text);
    std::string GetWindowText() const;

private:
    QAbstractButton* m_pButton = nullptr;
};

} // namespace steprig
