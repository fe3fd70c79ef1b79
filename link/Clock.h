// One injectable clock for every wait of the link: the protocol's sleeps, the
// port's busy Delay and the read and write deadlines. Protocol tests run on a
// fake clock in microseconds; the program and the end-to-end tests use the
// real one.
#pragma once

namespace steprig {

// No wait blocks longer than this before it looks at the clock again, so
// that a fake clock's time moves at each slice and a deadline is seen soon.
constexpr int kClockSliceMs = 20;

class IClock {
public:
    virtual ~IClock() = default;
    // Milliseconds on a monotonic clock; only differences matter.
    virtual double NowMs() = 0;
    // A thread sleep (not a busy wait).
    virtual void SleepMs(int ms) = 0;
    // Told by every wait at the end of each slice (at most kClockSliceMs).
    // The real clock has nothing to do; a fake clock moves its time here.
    virtual void SliceEnded() {}
};

// std::chrono::steady_clock.
class CSteadyClock : public IClock {
public:
    double NowMs() override;
    void SleepMs(int ms) override;
};

// The clock the program runs on.
CSteadyClock& RealClock();

} // namespace steprig
