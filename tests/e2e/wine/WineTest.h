// What the tests of Steprig.exe under wine share: a fixture that prints
// every log of the test when it failed and the bounds of the waits; the
// waits on the simulator are SimLog's.
#pragma once

#include "ProgramFlow.h"
#include "SimLog.h"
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

} // namespace steprig::e2e
