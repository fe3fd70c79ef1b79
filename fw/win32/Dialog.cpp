// The Win32 half of CDialog: the window is a dialog from an in-memory
// template, run by the system's modal dialog loop.

#include "fw/Dialog.h"

#include "fw/MessageBox.h"
#include "fw/WaitCursor.h"
#include "fw/win32/DialogTemplateBuilder.h"
#include "fw/win32/DialogWindow.h"

#include <commctrl.h>

#include <string>
#include <vector>

namespace steprig {

namespace {

// The dialogs running modally, the innermost last: a new one belongs to it.
std::vector<CDialog*>& RunningDialogs() {
    static std::vector<CDialog*> running;
    return running;
}

void InitCommonControlsOnce() {
    static const bool done = [] {
        INITCOMMONCONTROLSEX icc{sizeof icc, ICC_BAR_CLASSES}; // the trackbar
        return InitCommonControlsEx(&icc) != FALSE;
    }();
    (void)done;
}

HICON LoadIconImage(const CIcon& icon, int cxMetric, int cyMetric) {
    const int n = IconResourceNumber(icon.path);
    if (n == 0)
        return nullptr;
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(n), IMAGE_ICON,
                                         GetSystemMetrics(cxMetric), GetSystemMetrics(cyMetric),
                                         LR_SHARED));
}

// Said when the system could not make a dialog's window: without it the
// operator would see nothing happen at all.
void ReportNoWindow(DWORD error) {
    ShowMessageBox("The window could not be opened (system error " + std::to_string(error) + ").",
                   MB_OK);
}

} // namespace

CDialog::CDialog(const DialogTemplate& dialogTemplate) : m_template(dialogTemplate) {}

CDialog::~CDialog() = default;

void CDialog::BuildWindow() {
    m_pWnd = std::make_unique<CDialogWindow>(*this);
    // The system menu has the system's own entries; these are added to them.
    m_systemMenu.Clear();
    m_nResult = 0;
    ConnectRoutes();
}

// Routes are looked up when a notification arrives; nothing to connect.
void CDialog::ConnectRoutes() {}

int CDialog::DoModal() {
    InitCommonControlsOnce();
    BuildWindow();
    const std::vector<WORD> bytes = BuildDialogTemplate(m_template);
    std::vector<CDialog*>& running = RunningDialogs();
    CDialogWindow* ownerWnd = running.empty() ? nullptr : running.back()->Window();
    HWND owner = ownerWnd ? ownerWnd->Handle() : nullptr;
    running.push_back(this);
    const INT_PTR r = DialogBoxIndirectParamW(
        GetModuleHandleW(nullptr), reinterpret_cast<LPCDLGTEMPLATEW>(bytes.data()), owner,
        &CDialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
    const DWORD error = r == -1 ? GetLastError() : 0;
    running.pop_back();
    m_pWnd->m_hWnd = nullptr;
    if (r == -1)
        ReportNoWindow(error);
    if (r == -1 || m_nResult == 0)
        return IDCANCEL;
    return m_nResult;
}

void CDialog::EndDialog(int result) {
    m_nResult = result;
    if (m_pWnd && m_pWnd->m_hWnd)
        ::EndDialog(m_pWnd->m_hWnd, result);
}

void CDialog::OnSysCommand(unsigned id) {
    if ((id & 0xFFF0) == SC_CLOSE) {
        if (!IsWaitCursorShown())
            OnCancel();
        return;
    }
    if (!m_pWnd || !m_pWnd->m_hWnd)
        return;
    if (m_pWnd->m_bInSysCommand)
        m_pWnd->m_bDefaultSysCommand = true;
    else
        DefWindowProcW(m_pWnd->m_hWnd, WM_SYSCOMMAND, id, 0);
}

void CDialog::SetIcon(const CIcon& icon) {
    if (m_pWnd && m_pWnd->m_hWnd)
        m_pWnd->SetIcons(LoadIconImage(icon, SM_CXICON, SM_CYICON),
                         LoadIconImage(icon, SM_CXSMICON, SM_CYSMICON));
}

void CDialog::PostCall(std::function<void()> fn) {
    if (!m_pWnd || !m_pWnd->m_hWnd)
        return;
    m_pWnd->m_posted.push_back(std::move(fn));
    PostMessageW(m_pWnd->m_hWnd, CDialogWindow::kRunPostedCall, 0, 0);
}

// The pipe's operations have no descriptor: the window's timer serves them.
bool CDialog::WatchReadable(int, std::function<void()>) {
    return false;
}

std::function<void()> CDialog::Waker(std::function<void()> fn) {
    if (!m_pWnd || !m_pWnd->m_hWnd)
        return {};
    m_woken = std::make_shared<std::function<void()>>(std::move(fn));
    // A message posted to a window that is gone is dropped by the system.
    const HWND hWnd = m_pWnd->m_hWnd;
    return [hWnd] { PostMessageW(hWnd, CDialogWindow::kRunWoken, 0, 0); };
}

void CDialog::SetTimer(int ms, std::function<void()> fn) {
    if (!m_pWnd || !m_pWnd->m_hWnd)
        return;
    m_timer = std::move(fn);
    if (ms <= 0)
        KillTimer(m_pWnd->m_hWnd, CDialogWindow::kTimerId);
    else
        ::SetTimer(m_pWnd->m_hWnd, CDialogWindow::kTimerId, static_cast<UINT>(ms), nullptr);
}

void CDialog::GotoDlgCtrl(int id) {
    HWND ctl = m_pWnd ? m_pWnd->Control(id) : nullptr;
    if (!ctl)
        return;
    // The dialog manager selects an edit's whole text as it moves there.
    SendMessageW(m_pWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(ctl), TRUE);
    m_pWnd->m_bFocusSet = true;
}

} // namespace steprig
