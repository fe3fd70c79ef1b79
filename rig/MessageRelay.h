// Passes everything the link and the journal tell the operator on to the
// front end's operator, keeping a copy of each message, so that a request's
// result can carry what the operator was told while it ran.
#pragma once

#include "core/Operator.h"

#include <string>
#include <utility>
#include <vector>

namespace steprig {

class MessageRelay : public IOperator {
public:
    explicit MessageRelay(IOperator& to) : m_to(to) {}

    void ShowMessage(const std::string& text) override {
        m_kept.push_back(text);
        m_to.ShowMessage(text);
    }
    bool AskYesNo(const std::string& text) override { return m_to.AskYesNo(text); }
    void BeginWait() override { m_to.BeginWait(); }
    void EndWait() override { m_to.EndWait(); }
    void ShowProgress(int axis, int position) override { m_to.ShowProgress(axis, position); }
    void ConnectionLost() override { m_to.ConnectionLost(); }

    // The messages given since the last call.
    std::vector<std::string> Take() { return std::exchange(m_kept, {}); }

private:
    IOperator& m_to;
    std::vector<std::string> m_kept;
};

} // namespace steprig
