#include "fw/win32/DialogWindow.h"

#include "fw/Dialog.h"
#include "fw/WaitCursor.h"
#include "fw/win32/LayoutReport.h"
#include "fw/win32/WaitState.h"
#include "fw/win32/WideText.h"

#include <commctrl.h>

#include <algorithm>
#include <string>

namespace steprig {

namespace {

constexpr UINT_PTR kActivationSubclassId = 1;

// The items of a drop-down list, one per line of its template text.
std::vector<std::string> Items(const char* text) {
    std::vector<std::string> items;
    std::string item;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p != '\n') {
            item += *p;
            continue;
        }
        if (!item.empty())
            items.push_back(item);
        item.clear();
    }
    if (!item.empty())
        items.push_back(item);
    return items;
}

// Centred over the window it belongs to, or on the screen's work area, then
// `step` caption heights right and down.
void Centre(HWND hWnd, int step) {
    RECT area{};
    HWND owner = GetWindow(hWnd, GW_OWNER);
    if (!owner || !GetWindowRect(owner, &area) || IsIconic(owner))
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT r{};
    GetWindowRect(hWnd, &r);
    const int w = r.right - r.left;
    const int h = r.bottom - r.top;
    LONG x = area.left + (area.right - area.left - w) / 2;
    LONG y = area.top + (area.bottom - area.top - h) / 2;
    const LONG by = step * (GetSystemMetrics(SM_CYCAPTION) + GetSystemMetrics(SM_CYFRAME));
    x += by;
    y += by;
    // Kept on the work area of the monitor it lands on, which may lie left of
    // or above the primary one: the caption stays reachable.
    const RECT placed{x, y, x + w, y + h};
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (GetMonitorInfoW(MonitorFromRect(&placed, MONITOR_DEFAULTTONEAREST), &monitor)) {
        const RECT& work = monitor.rcWork;
        x = std::max(work.left, std::min(x, work.right - w));
        y = std::max(work.top, std::min(y, work.bottom - h));
    }
    SetWindowPos(hWnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Drop-down lists are drawn by the dialog: an item whose text does not fit
// the closed box shows there only its name, the part before two spaces
// ("COM3" of "COM3  USB Serial Port"), never a label cut off; the open list
// shows every text whole.
void MeasureListItem(HWND hWnd, MEASUREITEMSTRUCT& m) {
    HDC dc = GetDC(hWnd);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(hWnd, WM_GETFONT, 0, 0)));
    TEXTMETRICW metrics{};
    GetTextMetricsW(dc, &metrics);
    SelectObject(dc, old);
    ReleaseDC(hWnd, dc);
    m.itemHeight = static_cast<UINT>(metrics.tmHeight + 2);
}

std::wstring ListItemText(HWND combo, UINT item) {
    const int length =
        static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(item), 0));
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(item),
                 reinterpret_cast<LPARAM>(text.data()));
    text.resize(static_cast<size_t>(length));
    return text;
}

constexpr int kItemMargin = 2;

void DrawListItem(const DRAWITEMSTRUCT& d) {
    const bool selected = (d.itemState & ODS_SELECTED) != 0;
    const bool disabled = (d.itemState & ODS_DISABLED) != 0;
    FillRect(d.hDC, &d.rcItem,
             GetSysColorBrush(disabled   ? COLOR_BTNFACE
                              : selected ? COLOR_HIGHLIGHT
                                         : COLOR_WINDOW));
    if (d.itemID != static_cast<UINT>(-1)) {
        std::wstring text = ListItemText(d.hwndItem, d.itemID);
        RECT r = d.rcItem;
        r.left += kItemMargin;
        SIZE size{};
        GetTextExtentPoint32W(d.hDC, text.c_str(), static_cast<int>(text.size()), &size);
        const size_t name = text.find(L"  ");
        if ((d.itemState & ODS_COMBOBOXEDIT) && size.cx > r.right - r.left &&
            name != std::wstring::npos)
            text.resize(name);
        SetBkMode(d.hDC, TRANSPARENT);
        SetTextColor(d.hDC, GetSysColor(disabled   ? COLOR_GRAYTEXT
                                        : selected ? COLOR_HIGHLIGHTTEXT
                                                   : COLOR_WINDOWTEXT));
        DrawTextW(d.hDC, text.c_str(), static_cast<int>(text.size()), &r,
                  DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    }
    if ((d.itemState & ODS_FOCUS) && !(d.itemState & ODS_NOFOCUSRECT))
        DrawFocusRect(d.hDC, &d.rcItem);
}

// The open list is as wide as its widest item (a port with its device
// beside it, say); the closed box keeps the template's width.
void FitDroppedWidth(HWND combo) {
    HDC dc = GetDC(combo);
    const HGDIOBJ old =
        SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(combo, WM_GETFONT, 0, 0)));
    LONG widest = 0;
    const int count = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < count; ++i) {
        const int length = static_cast<int>(SendMessageW(combo, CB_GETLBTEXTLEN, i, 0));
        if (length <= 0)
            continue;
        std::wstring text(static_cast<size_t>(length) + 1, L'\0');
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text.data()));
        SIZE size{};
        GetTextExtentPoint32W(dc, text.c_str(), length, &size);
        widest = std::max(widest, size.cx);
    }
    SelectObject(dc, old);
    ReleaseDC(combo, dc);
    const int margin = GetSystemMetrics(SM_CXVSCROLL) + 4 * GetSystemMetrics(SM_CXEDGE);
    SendMessageW(combo, CB_SETDROPPEDWIDTH, widest + margin, 0);
}

} // namespace

CDialogWindow::~CDialogWindow() = default;

const DialogTemplate& CDialogWindow::Template() const {
    return m_owner.m_template;
}

std::vector<int> CDialogWindow::RadioGroup(int id) const {
    const std::vector<ControlTemplate>& controls = Template().controls;
    std::vector<int> group;
    bool found = false;
    for (const ControlTemplate& c : controls) {
        if (c.kind != ControlKind::Radio)
            continue;
        if ((c.style & kGroup) && !group.empty()) {
            if (found)
                break;
            group.clear();
        }
        group.push_back(c.id);
        found = found || c.id == id;
    }
    return found ? group : std::vector<int>();
}

INT_PTR CALLBACK CDialogWindow::DialogProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = FALSE;
    if (WaitStateHandles(hWnd, message, wParam, lParam, &result))
        return result;
    // Before WM_INITDIALOG too: the lists measure their items as they are made.
    if (message == WM_MEASUREITEM) {
        auto& m = *reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        if (m.CtlType != ODT_COMBOBOX)
            return FALSE;
        MeasureListItem(hWnd, m);
        return TRUE;
    }
    if (message == WM_DRAWITEM) {
        const auto& d = *reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
        if (d.CtlType != ODT_COMBOBOX)
            return FALSE;
        DrawListItem(d);
        return TRUE;
    }
    if (message == WM_INITDIALOG) {
        auto* dialog = reinterpret_cast<CDialog*>(lParam);
        SetWindowLongPtrW(hWnd, DWLP_USER, lParam);
        return dialog->m_pWnd->OnInitDialog(hWnd);
    }
    auto* dialog = reinterpret_cast<CDialog*>(GetWindowLongPtrW(hWnd, DWLP_USER));
    if (!dialog || !dialog->m_pWnd)
        return FALSE;
    return dialog->m_pWnd->HandleMessage(message, wParam, lParam);
}

INT_PTR CDialogWindow::OnInitDialog(HWND hWnd) {
    m_hWnd = hWnd;
    m_bFocusSet = false;
    const std::string caption = m_owner.Caption();
    if (caption != (Template().caption ? Template().caption : ""))
        SetWindowTextW(hWnd, Wide(caption).c_str());
    SetWindowSubclass(hWnd, &ActivationSubclass, kActivationSubclassId,
                      reinterpret_cast<DWORD_PTR>(this));
    FillComboBoxes();
    // Queued first, so that the layout is told before any call that the
    // window's own initialisation queues (such as a message box).
    m_owner.PostCall([this] { WriteLayoutReport(m_hWnd, Template()); });
    const bool placeFocus = m_owner.OnInitDialog();
    if (!m_hWnd)
        return FALSE;
    AppendSystemMenu();
    Centre(hWnd, m_owner.PlacementStep());
    return placeFocus && !m_bFocusSet;
}

void CDialogWindow::FillComboBoxes() {
    for (const ControlTemplate& c : Template().controls) {
        if (c.kind != ControlKind::ComboBox)
            continue;
        HWND combo = Control(c.id);
        for (const std::string& item : Items(c.text))
            SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(Wide(item).c_str()));
    }
}

// The entries the window code gave CDialog::GetSystemMenu, after the
// system's own.
void CDialogWindow::AppendSystemMenu() {
    HMENU menu = ::GetSystemMenu(m_hWnd, FALSE);
    if (!menu)
        return;
    for (const MenuEntry& e : m_owner.GetSystemMenu()->Entries()) {
        if (e.flags & MF_SEPARATOR)
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        else
            AppendMenuW(menu, e.flags, e.id, Wide(e.text).c_str());
    }
}

INT_PTR CDialogWindow::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_COMMAND:
        return OnCommand(wParam, lParam);
    case WM_SYSCOMMAND:
        return OnSysCommand(wParam);
    case WM_PAINT:
        return PaintMinimised();
    case WM_QUERYDRAGICON:
        return reinterpret_cast<INT_PTR>(m_hIconBig);
    case kRunPostedCall:
        RunPostedCalls();
        return TRUE;
    case kRunWoken:
        // Through a copy: the call may replace itself.
        if (const auto fn = m_owner.m_woken)
            (*fn)();
        return TRUE;
    case WM_TIMER: {
        if (wParam != kTimerId || !m_owner.m_timer)
            return FALSE;
        // Through a copy: the call may set the timer again, replacing itself.
        const auto fn = m_owner.m_timer;
        fn();
        return TRUE;
    }
    case WM_DESTROY:
        KillTimer(m_hWnd, kTimerId);
        RemoveWindowSubclass(m_hWnd, &ActivationSubclass, kActivationSubclassId);
        return FALSE;
    case WM_NCDESTROY:
        m_hWnd = nullptr;
        m_posted.clear();
        return FALSE;
    default:
        return FALSE;
    }
}

bool CDialogWindow::OnCommand(WPARAM wParam, LPARAM lParam) {
    const int id = LOWORD(wParam);
    const int code = HIWORD(wParam);
    if (lParam)
        RouteNotification(code, id);
    if (code != BN_CLICKED)
        return lParam != 0;
    // Esc and the close box end in the cancel command, but not during a move.
    if (id == IDOK)
        m_owner.OnOK();
    else if (id == IDCANCEL && !IsWaitCursorShown())
        m_owner.OnCancel();
    return true;
}

void CDialogWindow::RouteNotification(int code, int id) {
    Notify notify = Notify::Clicked;
    if (code == BN_CLICKED)
        notify = Notify::Clicked;
    else if (code == CBN_DROPDOWN)
        notify = Notify::DropDown;
    else if (code == EN_SETFOCUS) {
        // Focus that only comes back with the window's activation (after a
        // message box, say) is no change of the operator's.
        if (m_owner.IsReportingFailure() || IsWaitCursorShown() || m_bReactivating)
            return;
        notify = Notify::SetFocus;
    } else
        return;
    // A copy: a handler may add routes.
    const std::vector<CDialog::Route> routes = m_owner.m_routes;
    for (const CDialog::Route& r : routes)
        if (r.code == notify && r.id == id && m_hWnd)
            r.handler();
    if (notify == Notify::DropDown && m_hWnd)
        FitDroppedWidth(Control(id));
}

bool CDialogWindow::OnSysCommand(WPARAM wParam) {
    m_bInSysCommand = true;
    m_bDefaultSysCommand = false;
    m_owner.OnSysCommand(static_cast<unsigned>(wParam));
    m_bInSysCommand = false;
    // FALSE leaves the command to the dialog's default handling.
    return !m_bDefaultSysCommand;
}

// A minimised window shows the icon in its client area.
bool CDialogWindow::PaintMinimised() {
    if (!IsIconic(m_hWnd))
        return false;
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(m_hWnd, &ps);
    SendMessageW(m_hWnd, WM_ICONERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    const int cxIcon = GetSystemMetrics(SM_CXICON);
    const int cyIcon = GetSystemMetrics(SM_CYICON);
    RECT rect;
    GetClientRect(m_hWnd, &rect);
    const int x = (rect.right - rect.left - cxIcon + 1) / 2;
    const int y = (rect.bottom - rect.top - cyIcon + 1) / 2;
    if (m_hIconBig)
        DrawIcon(dc, x, y, m_hIconBig);
    EndPaint(m_hWnd, &ps);
    return true;
}

void CDialogWindow::RunPostedCalls() {
    if (m_posted.empty())
        return;
    std::function<void()> fn = std::move(m_posted.front());
    m_posted.erase(m_posted.begin());
    fn();
}

void CDialogWindow::SetIcons(HICON big, HICON small) {
    m_hIconBig = big;
    m_hIconSmall = small;
    SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big));
    SendMessageW(m_hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small));
}

LRESULT CALLBACK CDialogWindow::ActivationSubclass(HWND hWnd, UINT message, WPARAM wParam,
                                                   LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    const bool reactivation =
        (message == WM_ACTIVATE && LOWORD(wParam) != WA_INACTIVE) || message == WM_SETFOCUS;
    if (!reactivation)
        return DefSubclassProc(hWnd, message, wParam, lParam);
    auto* self = reinterpret_cast<CDialogWindow*>(data);
    const bool before = self->m_bReactivating;
    self->m_bReactivating = true;
    const LRESULT result = DefSubclassProc(hWnd, message, wParam, lParam);
    self->m_bReactivating = before;
    return result;
}

} // namespace steprig
