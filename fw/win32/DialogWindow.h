// The Win32 window behind a CDialog: a dialog built from an in-memory
// template. Window code uses CDialog; the rest of the Win32 backend (wait
// cursor, stop, data exchange) reaches the window handles through this class.
#pragma once

#include <windows.h>

namespace steprig {

class CDialog;

class CDialogWindow {
public:
    explicit CDialogWindow(CDialog& owner) : m_owner(owner) {}

    // The dialog's window; null before it is created and after it is gone.
    HWND Handle() const { return m_hWnd; }
    // The control with this number; null when there is none.
    HWND Control(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
    CDialog& Owner() const { return m_owner; }

private:
    CDialog& m_owner;
    HWND m_hWnd = nullptr;

    friend class CDialog;
};

} // namespace steprig
