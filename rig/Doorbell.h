// The wake of a front end's loop that has no window: the engine rings it
// from its thread when an event waits, and the loop sleeps on it together
// with the endpoint's own descriptor.
#pragma once

namespace steprig {

class Doorbell {
public:
    Doorbell();
    ~Doorbell();
    Doorbell(const Doorbell&) = delete;
    Doorbell& operator=(const Doorbell&) = delete;

    // From any thread.
    void Ring();
    // Sleeps until rung, until `descriptor` is readable (-1: none; where the
    // platform has no descriptors, whoever has work rings instead) or for
    // `ms`; a ring is used up by the wait that sees it.
    void Wait(int ms, int descriptor = -1);

private:
    struct Handles;
    Handles* m_handles;
};

} // namespace steprig
