// What the tests of Steprig.exe under wine share: a fixture that prints
// every log of the test when it failed, the bounds of the waits, and a wait
// for a quiet line.
#pragma once

#include "ProgramFlow.h"
#include "WineProgram.h"
#include "WineSession.h"

#include <gtest/gtest.h>

#include <iostream>

namespace steprig::e2e {

// A cold start of wine and its desktop on a busy machine takes seconds.
constexpr int kWineBoxTimeoutMs = 20000;
constexpr int kWineExitTimeoutMs = 20000;
constexpr int kWineLineTimeoutMs = 20000;

class WineTest : public testing::Test {
protected:
    void TearDown() override {
        if (HasFailure())
            std::cout << s.Logs();
    }

    WineSession s;
};

template <class Param>
class WineParamTest : public WineTest, public testing::WithParamInterface<Param> {};

// Waits until the simulator's state file shows `key` = `value`: the file is
// rewritten after a command has been carried out, a moment after its bytes
// are in the log.
inline bool WaitState(const SimSession& sim, const std::string& key, const std::string& value,
                      int timeoutMs) {
    const double end = NowMs() + timeoutMs;
    while (sim.State()[key] != value) {
        if (NowMs() >= end)
            return false;
        SleepMs(20);
    }
    return true;
}

} // namespace steprig::e2e
