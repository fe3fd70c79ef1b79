// The Win32 window behind a CDialog: a dialog built from an in-memory
// template. Window code uses CDialog; the rest of the Win32 backend (wait
// cursor, stop, data exchange) reaches the window handles through this class.
#pragma once

#include "fw/DialogTemplate.h"

#include <windows.h>

#include <functional>
#include <vector>

namespace steprig {

class CDialog;

class CDialogWindow {
public:
    explicit CDialogWindow(CDialog& owner) : m_owner(owner) {}
    ~CDialogWindow();
    CDialogWindow(const CDialogWindow&) = delete;
    CDialogWindow& operator=(const CDialogWindow&) = delete;

    // The dialog's window; null before it is created and after it is gone.
    HWND Handle() const { return m_hWnd; }
    // The control with this number; null when there is none.
    HWND Control(int id) const { return m_hWnd ? GetDlgItem(m_hWnd, id) : nullptr; }
    CDialog& Owner() const { return m_owner; }
    const DialogTemplate& Template() const;

    // The numbers of the radio buttons in the group of radio button id, in
    // template order: a group runs from a radio button that starts one to
    // the next such button, whatever lies between. Empty when id is none.
    std::vector<int> RadioGroup(int id) const;

    // The dialog procedure of every CDialog; the lParam of WM_INITDIALOG is
    // the CDialog.
    static INT_PTR CALLBACK DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);

private:
    // Runs the oldest call queued by CDialog::PostCall.
    static constexpr UINT kRunPostedCall = WM_APP + 0x51;
    // Runs the call given to CDialog::Waker.
    static constexpr UINT kRunWoken = WM_APP + 0x52;
    // The one timer of CDialog::SetTimer.
    static constexpr UINT_PTR kTimerId = 1;

    INT_PTR HandleMessage(UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnInitDialog(HWND hWnd);
    void FillComboBoxes();
    void AppendSystemMenu();
    bool OnCommand(WPARAM wParam, LPARAM lParam);
    void RouteNotification(int code, int id);
    bool OnSysCommand(WPARAM wParam);
    bool PaintMinimised();
    void RunPostedCalls();
    void SetIcons(HICON big, HICON small);
    // True while the window is being activated again: the focus it gets back
    // then is no change of the operator's.
    static LRESULT CALLBACK ActivationSubclass(HWND hWnd, UINT message, WPARAM wParam,
                                               LPARAM lParam, UINT_PTR id, DWORD_PTR data);

    CDialog& m_owner;
    HWND m_hWnd = nullptr;
    HICON m_hIconBig = nullptr;
    HICON m_hIconSmall = nullptr;
    std::vector<std::function<void()>> m_posted;
    bool m_bReactivating = false;
    // Set while a WM_SYSCOMMAND is being handled: the base OnSysCommand asks
    // for the default handling through it.
    bool m_bInSysCommand = false;
    bool m_bDefaultSysCommand = false;
    bool m_bFocusSet = false;

    friend class CDialog;
};

} // namespace steprig
