// Records what the link shows the operator, in order.
#pragma once

#include "link/Operator.h"

#include <string>
#include <utility>
#include <vector>

namespace steprig::test {

class CFakeOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override { m_events.push_back("message: " + text); }
    bool AskYesNo(const std::string& text) override {
        m_events.push_back("ask: " + text);
        return false;
    }
    void BeginWait() override { m_events.push_back("begin wait"); }
    void EndWait() override { m_events.push_back("end wait"); }
    void ShowProgress(int axis, int position) override { m_progress.push_back({axis, position}); }
    void ConnectionLost() override { m_events.push_back("connection lost"); }

    std::vector<std::string> m_events;
    // Each chunk's progress: actuator and position.
    std::vector<std::pair<int, int>> m_progress;
};

} // namespace steprig::test
