// A recording link and a scripted operator for the motion tests.
#pragma once

#include "link/MoveSender.h"
#include "link/Operator.h"
#include "model/ActuatorTable.h"

#include <string>
#include <vector>

namespace steprig::test {

struct Move {
    int axis;
    int delta;
    int speed;
    bool operator==(const Move& o) const {
        return axis == o.axis && delta == o.delta && speed == o.speed;
    }
};

// Records every SendMove, even those made after it stopped being connected,
// and advances the counters as the real link does. With giveUpAt = n its
// n-th call (from 1) gives up: the connection drops and 0 is returned.
class CRecordingSender : public IMoveSender {
public:
    explicit CRecordingSender(CActuatorTable& table) : m_table(table) {}

    bool IsConnected() const override { return connected; }
    int SendMove(int axis, int delta, int speed) override {
        moves.push_back({axis, delta, speed});
        if (!connected)
            return 0;
        m_table.m_nPos[axis] += delta;
        if (static_cast<int>(moves.size()) == giveUpAt) {
            connected = false;
            return 0;
        }
        if (static_cast<int>(moves.size()) == stopAt)
            stop = true;
        return 1;
    }
    bool StopRequested() const override { return stop; }
    void ClearStop() override { stop = false; }

    bool connected = true;
    int giveUpAt = 0;
    // With stopAt = n, a stop is asked for during the n-th call (from 1).
    int stopAt = 0;
    bool stop = false;
    std::vector<Move> moves;

private:
    CActuatorTable& m_table;
};

class CScriptedOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string& text) override {
        questions.push_back(text);
        return answer;
    }
    void BeginWait() override {}
    void EndWait() override {}

    bool answer = true;
    std::vector<std::string> messages;
    std::vector<std::string> questions;
};

} // namespace steprig::test
