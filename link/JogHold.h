// A press-and-hold of a jog control: pressed by the front end before the
// jog starts, released from any thread (the window's loop, a stop). The
// jog and the link read it between chunks and right before each step
// command, so nothing more goes out once it is released.
#pragma once

#include <atomic>

namespace steprig {

class JogHold {
public:
    void Press() { m_held = true; }
    void Release() { m_held = false; }
    bool Held() const { return m_held; }

private:
    std::atomic<bool> m_held{false};
};

} // namespace steprig
