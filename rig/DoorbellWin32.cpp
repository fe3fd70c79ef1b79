// An auto-reset event: the ring sets it, the wait takes it.
#include "rig/Doorbell.h"

#include <windows.h>

namespace steprig {

struct Doorbell::Handles {
    HANDLE event = nullptr;
};

Doorbell::Doorbell() : m_handles(new Handles) {
    m_handles->event = CreateEventW(nullptr, FALSE, FALSE, nullptr);
}

Doorbell::~Doorbell() {
    if (m_handles->event)
        CloseHandle(m_handles->event);
    delete m_handles;
}

void Doorbell::Ring() {
    SetEvent(m_handles->event);
}

void Doorbell::Wait(int ms, int) {
    WaitForSingleObject(m_handles->event, ms < 0 ? INFINITE : static_cast<DWORD>(ms));
}

} // namespace steprig
