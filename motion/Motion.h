// The planning rule every move goes through: keep the actuator inside its step
// limits and take up backlash by making the final approach from one side. The
// GO rule, the home return and the position set are built on it, so the
// window's GO, Reset, Read and EXIT share one rule.
#pragma once

#include "core/PositionRecorder.h"
#include "link/JogHold.h"
#include "link/MoveSender.h"
#include "model/ActuatorTable.h"
#include "motion/SampleLimits.h"

namespace steprig {

// The window's values that one GO takes.
struct GoRequest {
    int actuator; // 0 ... 3
    int moveKind; // 0: moveUnits, 1: moveSteps
    double moveUnits;
    int moveSteps;
    int targetMode; // 0: Absolute (a target from position 0), 1: Incremental
    int speed;
};

// How a jog ended: the request's end, and whether it stands at the bound it
// ran toward.
struct JogEnd {
    RequestEnd how = RequestEnd::Done;
    bool atBound = false;
};

class CMotion {
public:
    CMotion(CActuatorTable& table, IMoveSender& link) : m_table(table), m_link(link) {}

    // Moves one actuator by delta steps, clamped to its limits, split for
    // backlash when the move runs toward the backlash side. Does nothing
    // while the link is not connected. Always returns 0.
    int MoveAxis(int axis, int delta, int speed);

    // Go, HomeReturn and PositionSet are requests: each begins by forgetting
    // an earlier stop, and a stop asked for while it runs ends it after the
    // chunk in flight. Each returns how it ended.

    // Called by GO: one actuator, in units or steps, as a target or a distance.
    // A delta of 0 sends nothing.
    RequestEnd Go(const GoRequest& r);

    // The step GO aims at, before the limits: wide, as a far target in units
    // may lie beyond the int range.
    long long GoTarget(const GoRequest& r) const;

    // Drives actuators 1 to 4 in order to their homes; each is addressed even
    // when it stands there already. `request` names it in the move log.
    RequestEnd HomeReturn(int speed, const char* request = "Reset");

    // Cuts each of the first `count` targets to its actuator's limits, the
    // upper one first; the others stay as they are.
    void ClampTargets(int t[kActuators], int count = kActuators) const;

    // Drives actuators 1 to `count` in order to their clamped targets; the
    // others are not addressed, so they stay where they are even beyond a
    // limit.
    RequestEnd PositionSet(const int t[kActuators], int speed, int count = kActuators);
    // The same for all four, in `order` (actuator indexes, each once).
    RequestEnd PositionSetInOrder(const int t[kActuators], int speed, const int order[kActuators]);
    // Narrower limits than the table's for some actuators; every request
    // keeps them as it keeps the table's.
    void SetSampleLimits(const SampleLimits& s) { m_sample = s; }
    const SampleLimits& Sample() const { return m_sample; }

    // Called by a jog: moves `axis` toward `direction` (> 0 up, < 0 down) in
    // chunks of JogChunkSteps(speed) while `hold` is held, never past `lo`
    // ... `hi`, then takes up backlash as MoveAxis does when it ran toward
    // the backlash side. A stop ends it after the chunk in flight, with no
    // take-up. Sends nothing when the hold is released before it begins.
    JogEnd Jog(int axis, int direction, int speed, const JogHold& hold, int lo, int hi);

    // Attaches the record told where each request begins and ends; nullptr
    // detaches it.
    void SetRecorder(IPositionRecorder* recorder) { m_recorder = recorder; }

private:
    // Tell the recorder about a request that runs while connected.
    bool BeginRequest(const char* name);
    // How the request ended; `reached`: every actuator it addresses stands
    // at its target.
    RequestEnd EndRequest(bool begun, bool reached);
    // Connected, and no stop asked for: the request may send its next move.
    bool GoesOn() const;
    // The rule itself, on a delta wide enough that a target minus a position
    // cannot overflow.
    void MoveBy(int axis, long long delta, int speed);

    int Lo(int axis) const { return LowerLimit(m_table, m_sample, axis); }
    int Hi(int axis) const { return UpperLimit(m_table, m_sample, axis); }

    CActuatorTable& m_table;
    IMoveSender& m_link;
    SampleLimits m_sample;
    IPositionRecorder* m_recorder = nullptr;
};

} // namespace steprig
