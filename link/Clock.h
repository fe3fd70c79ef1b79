// One injectable clock for every wait of the link: the protocol's sleeps, the
// port's busy Delay and the read and write deadlines. Protocol tests run on a
// fake clock in microseconds; the program and the end-to-end tests use the
// real one.
#pragma once

#include <functional>

namespace steprig {

// No wait blocks longer than this between two calls of Idle(), so that a
// window can keep painting while a move runs.
constexpr int kIdleSliceMs = 20;

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds on a monotonic clock; only differences matter.
    virtual double NowMs() = 0;
    // A thread sleep (not a busy wait).
    virtual void SleepMs(int ms) = 0;
    // Called by every wait at least every kIdleSliceMs.
    virtual void Idle() {}
};

// std::chrono::steady_clock; sleeps in slices and calls the idle hook between.
class CSteadyClock : public IClock {
public:
    double NowMs() override;
    void SleepMs(int ms) override;
    void Idle() override;
    void SetIdleHook(std::function<void()> hook) { m_idle = std::move(hook); }

private:
    std::function<void()> m_idle;
};

// The clock the program runs on.
CSteadyClock& RealClock();

} // namespace steprig
