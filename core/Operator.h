// What the link and the motion code need from the operator's side: messages,
// yes/no questions, the busy cursor and the progress of a move. The window
// implements it; tests fake it.
#pragma once

#include <string>

namespace steprig {

class IOperator {
public:
    virtual ~IOperator() = default;
    // A modal message with an OK button.
    virtual void ShowMessage(const std::string& text) = 0;
    // A modal Yes/No question; true for Yes.
    virtual bool AskYesNo(const std::string& text) = 0;
    virtual void BeginWait() = 0;
    virtual void EndWait() = 0;
    // Called after each chunk of a move has finished: actuator `axis` now
    // stands at `position` (its counter already holds the move's end).
    virtual void ShowProgress(int /*axis*/, int /*position*/) {}

    // The link has given the connection up and is about to say why: the
    // operator's side shows the not-connected state and the positions kept
    // first, so that the message is not read against a stale window.
    virtual void ConnectionLost() {}
};

} // namespace steprig
