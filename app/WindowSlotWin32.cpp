#include "app/WindowSlot.h"

#include <windows.h>

#include <string>

namespace steprig {

namespace {

// A mutex of the session's own namespace: the system frees it when the
// program ends, however it ends.
std::wstring SlotName(int n) {
    return L"Local\\steprig-window-" + std::to_wstring(n);
}

} // namespace

WindowSlot::WindowSlot() {
    for (int n = 0; n < kWindowSlots; ++n) {
        HANDLE h = CreateMutexW(nullptr, FALSE, SlotName(n).c_str());
        if (!h)
            return;
        if (GetLastError() != ERROR_ALREADY_EXISTS) {
            m_number = n;
            m_handle = reinterpret_cast<std::intptr_t>(h);
            return;
        }
        CloseHandle(h);
    }
}

WindowSlot::~WindowSlot() {
    if (m_handle != -1)
        CloseHandle(reinterpret_cast<HANDLE>(m_handle));
}

} // namespace steprig
