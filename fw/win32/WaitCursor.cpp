// The busy cursor on Win32. During a wait the dialog's own loop keeps
// running, so the windows keep painting and the engine's events arrive; a
// message filter of the thread drops input, client and non-client alike,
// before that loop dispatches it, except the press or the Esc of an armed
// stop. Closing or moving the window is dropped too: that would end the
// dialog, or run the desktop's own move loop, in the middle of a move.

#include "fw/WaitCursor.h"
#include "fw/Backend.h"
#include "fw/Dialog.h"
#include "fw/win32/DialogWindow.h"
#include "fw/win32/WaitState.h"

#include <windows.h>

namespace steprig {

namespace {

// The one control that still takes a click during a wait, and what it does.
struct SStop {
    HWND control = nullptr;
    HWND window = nullptr; // Esc anywhere in it stops too
    std::function<void()> onStop;
};

int g_nPauseDepth = 0; // a message box or file dialog shows
SStop g_stop;

// The messages that are input, or requests of the desktop acting like it.
struct SRange {
    UINT first, last;
};
constexpr SRange kInput[] = {
    {WM_KEYFIRST, WM_KEYLAST},            // keys, Alt+F4 and Alt+Space included
    {WM_MOUSEFIRST, WM_MOUSELAST},        // client-area mouse
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK}, // caption, close box, frame
    {WM_INPUT, WM_INPUT},                 // raw input
    {0x0240, 0x024F},                     // touch and pointer messages
    {WM_SYSCOMMAND, WM_SYSCOMMAND},       // close, move, size from the desktop
    {WM_CLOSE, WM_CLOSE},                 // the window manager's close
};
// A paint handler that never validates must not keep a wait from its work.
constexpr int kMaxMessagesPerPump = 256;

bool IsInput(UINT message) {
    for (const SRange& r : kInput)
        if (message >= r.first && message <= r.last)
            return true;
    return false;
}

bool Busy() {
    return IsWaitCursorShown() && g_nPauseDepth == 0;
}

bool StopArmed() {
    return g_stop.control && g_stop.onStop && IsWindow(g_stop.control) &&
           IsWindowEnabled(g_stop.control);
}

bool InStopWindow(HWND hWnd) {
    return hWnd && (hWnd == g_stop.window || IsChild(g_stop.window, hWnd));
}

// The press itself stops: a stop that waited for the release could act
// after the move, as a click on the GO it has turned back into. A held Esc
// stops once, not at every repeat.
bool IsStop(const MSG& msg) {
    if (!StopArmed())
        return false;
    switch (msg.message) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        return msg.hwnd == g_stop.control;
    case WM_KEYDOWN:
        return msg.wParam == VK_ESCAPE && !(msg.lParam & (1L << 30)) && InStopWindow(msg.hwnd);
    default:
        return false;
    }
}

// Input during a wait calls the stop or goes nowhere.
void TakeInput(const MSG& msg) {
    if (!IsStop(msg))
        return;
    // A copy: the stop may disarm itself.
    const std::function<void()> onStop = g_stop.onStop;
    onStop();
}

HCURSOR BusyCursor(bool overStop) {
    return LoadCursorW(nullptr, overStop ? IDC_ARROW : IDC_WAIT);
}

bool OurWindow(HWND hWnd) {
    return hWnd && GetWindowThreadProcessId(hWnd, nullptr) == GetCurrentThreadId();
}

// Puts the cursor that belongs where the pointer is now, without waiting
// for the pointer to move.
void RefreshCursor() {
    POINT pt{};
    if (!GetCursorPos(&pt))
        return;
    const HWND under = WindowFromPoint(pt);
    if (Busy()) {
        SetCursor(BusyCursor(StopArmed() && under == g_stop.control));
        return;
    }
    if (!OurWindow(under))
        return;
    const LRESULT hit = SendMessageW(under, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
    SendMessageW(under, WM_SETCURSOR, reinterpret_cast<WPARAM>(under),
                 MAKELPARAM(static_cast<WORD>(hit), WM_MOUSEMOVE));
}

// Takes the input still queued, and what the window system has read but
// not yet queued (PeekMessage reads it first), through the wait's filter.
void DrainQueuedInput() {
    for (int pass = 0; pass < 2; ++pass) {
        for (const SRange& r : kInput) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, r.first, r.last, PM_REMOVE))
                TakeInput(msg);
        }
    }
}

// Outside a wait input stays queued for the dialog's own loop, and so do
// the desktop's requests to close the window: only the messages between
// them are taken.
constexpr SRange kOutsideWait[] = {
    {0, WM_CLOSE - 1},
    {WM_CLOSE + 1, WM_SYSCOMMAND - 1},
    {WM_SYSCOMMAND + 1, 0xFFFFFFFFu},
};

void DispatchAllButInput() {
    const UINT nonInput = PM_REMOVE | PM_QS_PAINT | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE;
    int n = 0;
    for (const SRange& r : kOutsideWait) {
        MSG msg;
        while (n < kMaxMessagesPerPump && PeekMessageW(&msg, nullptr, r.first, r.last, nonInput)) {
            ++n;
            if (msg.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(msg.wParam));
                return;
            }
            DispatchMessageW(&msg);
        }
    }
}

void DispatchAllDroppingInput() {
    MSG msg;
    for (int n = 0; n < kMaxMessagesPerPump && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++n) {
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return;
        }
        if (IsInput(msg.message))
            TakeInput(msg);
        else
            DispatchMessageW(&msg);
    }
}

// The dialog procedure's answer to a message it has handled.
bool Handled(HWND hWnd, LRESULT messageResult, INT_PTR* result) {
    SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, messageResult);
    if (result)
        *result = TRUE;
    return true;
}

// Called by the dialog's and the message boxes' loops before each message
// is dispatched; a box shown during the wait pauses it and takes input.
HHOOK g_hFilter = nullptr;

LRESULT CALLBACK FilterInput(int code, WPARAM wParam, LPARAM lParam) {
    auto* msg = reinterpret_cast<MSG*>(lParam);
    if (code >= 0 && msg && Busy() && IsInput(msg->message)) {
        TakeInput(*msg);
        return 1;
    }
    return CallNextHookEx(g_hFilter, code, wParam, lParam);
}

} // namespace

void StartWaitState() {
    if (!g_hFilter)
        g_hFilter = SetWindowsHookExW(WH_MSGFILTER, FilterInput, nullptr, GetCurrentThreadId());
    RefreshCursor();
}

void DropWaitInput() {
    // Input that arrived during the wait must not act once it has ended:
    // a click on GO made during the move would start another one.
    DrainQueuedInput();
}

void EndWaitState() {
    if (g_hFilter)
        UnhookWindowsHookEx(g_hFilter);
    g_hFilter = nullptr;
    RefreshCursor();
}

void ArmStop(CDialog& dialog, int id, std::function<void()> onStop) {
    CDialogWindow* window = dialog.Window();
    g_stop = {window ? window->Control(id) : nullptr, window ? window->Handle() : nullptr,
              std::move(onStop)};
    if (Busy())
        RefreshCursor();
}

void DisarmStop() {
    g_stop = {};
    if (Busy())
        RefreshCursor();
}

void PumpEventsExceptInput() {
    // Input outside a wait stays queued for the dialog's own loop.
    if (IsWaitCursorShown())
        DispatchAllDroppingInput();
    else
        DispatchAllButInput();
}

bool WaitStateHandles(HWND hWnd, UINT message, WPARAM wParam, LPARAM, INT_PTR* result) {
    if (!Busy())
        return false;
    switch (message) {
    case WM_SETCURSOR:
        SetCursor(BusyCursor(StopArmed() && reinterpret_cast<HWND>(wParam) == g_stop.control));
        return Handled(hWnd, TRUE, result);
    case WM_SYSCOMMAND:
    case WM_CLOSE:
        return Handled(hWnd, 0, result);
    default:
        return false;
    }
}

CWaitPause::CWaitPause() {
    if (IsWaitCursorShown())
        DrainQueuedInput();
    ++g_nPauseDepth;
    if (IsWaitCursorShown())
        SetCursor(LoadCursorW(nullptr, IDC_ARROW));
}

CWaitPause::~CWaitPause() {
    --g_nPauseDepth;
    if (Busy())
        RefreshCursor();
}

} // namespace steprig
