// The place of a window among the Steprig windows of this user on this
// display, of whatever rig: 0 for the first, 1 for the next, and so on. The
// window opens that many steps from where the first one opens, so that no
// window lies exactly on top of another. A slot is held until the object
// goes or the program ends, however it ends; the lowest free one is taken.
#pragma once

#include <cstdint>

namespace steprig {

class WindowSlot {
public:
    WindowSlot();
    ~WindowSlot();
    WindowSlot(const WindowSlot&) = delete;
    WindowSlot& operator=(const WindowSlot&) = delete;

    int Number() const { return m_number; }

private:
    int m_number = 0;
    std::intptr_t m_handle = -1;
};

// Slots beyond these are not looked for: the window then takes slot 0.
constexpr int kWindowSlots = 16;

} // namespace steprig
