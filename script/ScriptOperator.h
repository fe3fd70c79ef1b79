// The operator's side for a script: no one to ask, so every question is
// answered Yes (the script asked for the request already), and every
// message is kept for the command's error output.
#pragma once

#include "core/Operator.h"

#include <string>
#include <vector>

namespace steprig {

class ScriptOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override { m_messages.push_back(text); }
    bool AskYesNo(const std::string& /*text*/) override { return true; }
    void BeginWait() override {}
    void EndWait() override {}

    // The messages since the last call, each on one line, then forgotten.
    std::vector<std::string> TakeMessages();

private:
    std::vector<std::string> m_messages;
};

// A window message on one line: a line break after a full stop becomes a
// space, any other one ": ".
std::string OneLine(const std::string& text);

} // namespace steprig
