// An operator for tests: records what the code under test shows, in order,
// and answers every question with m_answer.
#pragma once

#include "core/Operator.h"

#include <string>
#include <utility>
#include <vector>

namespace steprig::test {

class FakeOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override {
        m_messages.push_back(text);
        m_events.push_back("message: " + text);
    }
    bool AskYesNo(const std::string& text) override {
        m_questions.push_back(text);
        m_events.push_back("ask: " + text);
        return m_answer;
    }
    void BeginWait() override { m_events.push_back("begin wait"); }
    void EndWait() override { m_events.push_back("end wait"); }
    void ShowProgress(int axis, int position) override { m_progress.push_back({axis, position}); }
    void ConnectionLost() override { m_events.push_back("connection lost"); }

    bool m_answer = true;
    // Everything in the order it happened, and the messages and questions
    // apart.
    std::vector<std::string> m_events;
    std::vector<std::string> m_messages;
    std::vector<std::string> m_questions;
    // Each chunk's progress: actuator and position.
    std::vector<std::pair<int, int>> m_progress;
};

} // namespace steprig::test
