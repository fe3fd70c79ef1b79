// A clock for tests: time moves only when the code under test sleeps or
// idles, so protocol sleeps cost nothing and timeouts pass quickly. Every
// poll slice of a silent port ends in one Idle(), so a timeout of T fake ms
// takes about T / m_idleStepMs slices of at most kIdleSliceMs real time:
// raise the step for tests that wait on silence.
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
    void Idle() override {
        ++m_idles;
        m_nowMs += m_idleStepMs;
        if (m_onIdle)
            m_onIdle();
    }

    double m_nowMs = 0;
    double m_idleStepMs = 1;
    int m_idles = 0;
    std::vector<int> m_sleeps;
    // Called before a sleep's time passes, and after an idle step.
    std::function<void(int)> m_onSleep;
    std::function<void()> m_onIdle;
};

} // namespace steprig::test
