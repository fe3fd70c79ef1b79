// The window a message box or file dialog belongs to: it is disabled while
// the box shows, so that nothing in it can be clicked meanwhile.
#pragma once

#include <windows.h>

namespace steprig {

namespace detail {

inline BOOL CALLBACK TakeShownTopLevel(HWND hWnd, LPARAM found) {
    if (!IsWindowVisible(hWnd) || GetWindow(hWnd, GW_OWNER))
        return TRUE;
    *reinterpret_cast<HWND*>(found) = hWnd;
    return FALSE;
}

} // namespace detail

// The thread's active window; while the program is not in the foreground
// (the thread then has none) its shown top-level window, or the popup last
// active in it, such as the About box. Null when the thread shows no window.
inline HWND OwnerWindow() {
    HWND owner = GetActiveWindow();
    if (!owner) {
        EnumThreadWindows(GetCurrentThreadId(), &detail::TakeShownTopLevel,
                          reinterpret_cast<LPARAM>(&owner));
        if (owner)
            owner = GetLastActivePopup(owner);
    }
    return owner;
}

} // namespace steprig
