// How long a request takes on the line, told before it runs: the same
// motion rule runs over a copy of the table with a sender that counts time
// instead of sending, so the estimate splits and clamps exactly as the move
// will.
#pragma once

#include "link/MoveSender.h"
#include "model/ActuatorTable.h"
#include "motion/Motion.h"
#include "motion/SampleLimits.h"

namespace steprig {

// Milliseconds one SendMove of `delta` steps at slider value `speed` takes:
// the select, direction and speed commands, then per chunk its step
// command, the longer of the fixed wait and the motor's time, and the
// status query that finds it done, every byte at the line's rate.
double SendMoveMs(int delta, int speed);

// Counts the time of the moves it is given and advances the counters, as
// the link does, without a port.
class EstimatingSender : public IMoveSender {
public:
    explicit EstimatingSender(CActuatorTable& table) : m_table(table) {}
    bool IsConnected() const override { return true; }
    int SendMove(int axis, int delta, int speed) override;
    bool StopRequested() const override { return false; }
    void ClearStop() override {}
    double Ms() const { return m_ms; }

private:
    CActuatorTable& m_table;
    double m_ms = 0;
};

// A request's time from a table's positions, limits and backlash.
class MoveEstimate {
public:
    MoveEstimate(const CActuatorTable& table, const SampleLimits& limits)
        : m_table(table), m_motion(m_table, m_sender) {
        m_motion.SetSampleLimits(limits);
    }
    MoveEstimate(const MoveEstimate&) = delete;
    MoveEstimate& operator=(const MoveEstimate&) = delete;

    // The motion rule the requests run by; they advance the copy's counters,
    // so requests given one after the other add up as a sequence does.
    CMotion& Motion() { return m_motion; }
    const CActuatorTable& Table() const { return m_table; }
    double Seconds() const { return m_sender.Ms() / 1000.0; }

private:
    CActuatorTable m_table;
    EstimatingSender m_sender{m_table};
    CMotion m_motion;
};

} // namespace steprig
