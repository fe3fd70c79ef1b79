// The wait state on Win32: during a wait, input and the desktop's requests
// to close the window go nowhere while other messages are still handled,
// and input still queued when the wait ends is dropped. The messages are
// posted to a message-only window, which needs no display.

#include "fw/win32/WaitState.h"
#include "fw/WaitCursor.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <vector>

namespace steprig {
namespace {

constexpr UINT kPlain = WM_APP + 1; // a message that is not input

std::vector<UINT> g_received;

LRESULT CALLBACK Record(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_LBUTTONDOWN || message == WM_KEYDOWN || message == WM_NCLBUTTONDOWN ||
        message == WM_SYSCOMMAND || message == WM_CLOSE || message == WM_MOUSEMOVE ||
        message == kPlain)
        g_received.push_back(message);
    return DefWindowProcW(hWnd, message, wParam, lParam);
}

class WaitStateTest : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Record;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"SteprigWaitStateTest";
        wc.cbWndExtra = DLGWINDOWEXTRA; // room for the dialog procedure's result
        RegisterClassW(&wc);
        m_hWnd = CreateWindowW(wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                               wc.hInstance, nullptr);
        ASSERT_NE(m_hWnd, nullptr);
        g_received.clear();
    }
    void TearDown() override {
        while (IsWaitCursorShown())
            EndWaitCursor();
        DestroyWindow(m_hWnd);
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    // The operator's input and the desktop's close requests, as the queue
    // holds them.
    void PostInput() {
        PostMessageW(m_hWnd, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
        PostMessageW(m_hWnd, WM_KEYDOWN, VK_RETURN, 1);
        PostMessageW(m_hWnd, WM_MOUSEMOVE, 0, MAKELPARAM(6, 6));
        PostMessageW(m_hWnd, WM_NCLBUTTONDOWN, HTCLOSE, 0);
        PostMessageW(m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0);
        PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    }
    // The dialog's own loop, after the wait.
    void RunLoop() {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    HWND m_hWnd = nullptr;
};

TEST_F(WaitStateTest, DuringAWaitOnlyInputIsDropped) {
    BeginWaitCursor();
    PostInput();
    PostMessageW(m_hWnd, kPlain, 0, 0);
    PumpEventsExceptInput();
    EXPECT_EQ(g_received, std::vector<UINT>{kPlain});
    EndWaitCursor();
    RunLoop();
    EXPECT_EQ(g_received, std::vector<UINT>{kPlain});
}

TEST_F(WaitStateTest, InputQueuedWhenTheWaitEndsNeverActs) {
    BeginWaitCursor();
    PostInput();
    EndWaitCursor();
    EXPECT_FALSE(IsWaitCursorShown());
    RunLoop();
    EXPECT_TRUE(g_received.empty());
}

TEST_F(WaitStateTest, WaitsNestAndTheOutermostEnds) {
    BeginWaitCursor();
    BeginWaitCursor();
    EndWaitCursor();
    EXPECT_TRUE(IsWaitCursorShown());
    PostInput();
    PumpEventsExceptInput();
    EndWaitCursor();
    EXPECT_FALSE(IsWaitCursorShown());
    EndWaitCursor(); // one too many does nothing
    RunLoop();
    EXPECT_TRUE(g_received.empty());
}

// Outside a wait the idle pump handles what is not input and leaves the
// close request for the dialog's own loop.
TEST_F(WaitStateTest, OutsideAWaitACloseStaysQueued) {
    PostMessageW(m_hWnd, WM_CLOSE, 0, 0);
    PostMessageW(m_hWnd, kPlain, 0, 0);
    PumpEventsExceptInput();
    EXPECT_EQ(g_received, std::vector<UINT>{kPlain});
    RunLoop();
    EXPECT_EQ(g_received, (std::vector<UINT>{kPlain, WM_CLOSE}));
}

// What a dialog procedure hands to the wait state first.
TEST_F(WaitStateTest, TheDialogProcedureDropsClosesAndSetsTheCursorOnlyDuringAWait) {
    const struct {
        UINT message;
        WPARAM wParam;
        LRESULT messageResult;
    } handled[] = {{WM_SETCURSOR, 0, TRUE}, {WM_SYSCOMMAND, SC_CLOSE, 0}, {WM_CLOSE, 0, 0}};
    for (const auto& h : handled) {
        INT_PTR result = -1;
        EXPECT_FALSE(WaitStateHandles(m_hWnd, h.message, h.wParam, 0, &result)) << h.message;
        BeginWaitCursor();
        SetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT, -1);
        EXPECT_TRUE(WaitStateHandles(m_hWnd, h.message, h.wParam, 0, &result)) << h.message;
        EXPECT_EQ(result, TRUE);
        EXPECT_EQ(GetWindowLongPtrW(m_hWnd, DWLP_MSGRESULT), h.messageResult) << h.message;
        EndWaitCursor();
    }
    BeginWaitCursor();
    INT_PTR result = 0;
    EXPECT_FALSE(WaitStateHandles(m_hWnd, WM_PAINT, 0, 0, &result));
    EXPECT_FALSE(WaitStateHandles(m_hWnd, WM_COMMAND, 0, 0, &result));
}

} // namespace
} // namespace steprig
