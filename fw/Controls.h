// Button and drop-down list objects attached to controls of a dialog. They
// hold the dialog and the control's number; the window's platform does the rest.
#pragma once

#include <string>

// <windows.h> names a Win32 function SetWindowText by a macro. Where it came
// first, the macro goes; where it comes after, the member below answers to
// the macro's name too.
#ifdef SetWindowText
#undef SetWindowText
#endif

namespace steprig {

class CDialog;

class CControl {
public:
    void Attach(CDialog* pDlg, int id) {
        m_pDlg = pDlg;
        m_nID = id;
    }

protected:
    CDialog* m_pDlg = nullptr;
    int m_nID = 0;
};

class CButton : public CControl {
public:
    void EnableWindow(bool bEnable = true);
    void SetWindowText(const std::string& text);
#ifdef _WIN32
    void SetWindowTextW(const std::string& text) {
        SetWindowText(text);
    }
#endif
};

class CComboBox : public CControl {
public:
    int GetCount() const;
    // Replaces the text of item index; the selection stays where it is.
    void SetItemText(int index, const std::string& text);
    // Appends an item.
    void AddString(const std::string& text);
    // Removes item index; a selection of it goes.
    void DeleteString(int index);
};

} // namespace steprig
