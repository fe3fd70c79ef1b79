// A clock for tests: time moves only when the code under test sleeps or ends
// a wait slice, so protocol sleeps cost nothing and timeouts pass quickly.
// Every poll slice of a silent port ends in one SliceEnded(), so a timeout of
// T fake ms takes about T / m_sliceStepMs slices of at most kClockSliceMs real
// time: raise the step for tests that wait on silence.
#pragma once

#include "link/Clock.h"

#include <functional>
#include <vector>

namespace steprig::test {

class FakeClock : public IClock {
public:
    double NowMs() override { return m_nowMs; }
    void SleepMs(int ms) override {
        m_sleeps.push_back(ms);
        if (m_onSleep)
            m_onSleep(ms);
        m_nowMs += ms;
    }
    void SliceEnded() override {
        ++m_slices;
        m_nowMs += m_sliceStepMs;
        if (m_onSlice)
            m_onSlice();
    }

    double m_nowMs = 0;
    double m_sliceStepMs = 1;
    int m_slices = 0;
    std::vector<int> m_sleeps;
    // Called before a sleep's time passes, and after a slice's step.
    std::function<void(int)> m_onSleep;
    std::function<void()> m_onSlice;
};

} // namespace steprig::test
