// A recording link for the motion tests.
#pragma once

#include "link/MoveSender.h"
#include "model/ActuatorTable.h"

#include <functional>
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
class RecordingSender : public IMoveSender {
public:
    explicit RecordingSender(CActuatorTable& table) : m_table(table) {}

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
        if (afterSend)
            afterSend(static_cast<int>(moves.size()));
        return 1;
    }
    bool StopRequested() const override { return stop; }
    void ClearStop() override { stop = false; }

    bool connected = true;
    int giveUpAt = 0;
    // With stopAt = n, a stop is asked for during the n-th call (from 1).
    int stopAt = 0;
    bool stop = false;
    // Told the number of calls so far after each one that moved.
    std::function<void(int)> afterSend;
    std::vector<Move> moves;

private:
    CActuatorTable& m_table;
};

} // namespace steprig::test
