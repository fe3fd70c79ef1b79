/*
 * Runs motion requests on the actuator table through the link. MoveBy clamps a step delta to the
 * axis limits and sends it, as an overshoot and a return when the move heads the way the backlash
 * points. Each request clears the link's stop flag; those that go on open a recorder request when
 * a recorder is set and the link is connected, move, then close it in EndRequest, which ranks a
 * lost link, a failed record and a stop in that order.
 */
#include "motion/Motion.h"

#include "model/SaturatingInt.h"
#include "motion/JogChunk.h"

#include <algorithm>

namespace steprig {

namespace {

bool IsAxis(int axis) {
    return IsActuatorIndex(axis);
}

} // namespace

// Returns 0 whatever happened, so a clamped or abandoned move is not visible to the caller.
int CMotion::MoveAxis(int axis, int delta, int speed) {
    MoveBy(axis, delta, speed);
    return 0;
}

void CMotion::MoveBy(int axis, long long delta, int speed) {
    if (!m_link.IsConnected() || !IsAxis(axis))
        return;
    const long long cur = m_table.m_nPos[axis];
    const long long maxStep = Hi(axis);
    const long long minStep = Lo(axis);
    // Computed in long long so cur + delta cannot overflow: with cur 9000, max 10000 and delta
    // 5000, delta becomes 1000.
    if (cur + delta > maxStep)
        delta = maxStep - cur;
    else if (cur + delta < minStep)
        delta = minStep - cur;

    // The overshoot is not held against the limits: the actuator may pass a
    // limit by up to |b| steps on its way back.
    const long long b = m_table.m_nBacklash[axis];
    // With delta -300 and b -20 the sends are -320 then +20, so the last approach is upward; a
    // delta of 0 sends a single 0-step move.
    if ((delta < 0 && b < 0) || (delta > 0 && b > 0)) {
        // A link that gives up on the first part has told the operator; the
        // return part is not attempted, nor after a stop.
        m_link.SendMove(axis, SaturateToInt(delta + b), speed);
        if (!GoesOn())
            return;
        m_link.SendMove(axis, SaturateToInt(-b), speed);
    } else {
        m_link.SendMove(axis, SaturateToInt(delta), speed);
    }
}

bool CMotion::BeginRequest(const char* name) {
    if (!m_recorder || !m_link.IsConnected())
        return false;
    m_recorder->RequestBegins(name);
    return true;
}

RequestEnd CMotion::EndRequest(bool begun, bool reached) {
    RequestEnd how = RequestEnd::Done;
    if (!m_link.IsConnected())
        how = RequestEnd::GaveUp;
    else if (m_link.RecordFailed())
        how = reached ? RequestEnd::Unrecorded : RequestEnd::NotRecorded;
    else if (m_link.StopRequested())
        how = RequestEnd::Stopped;
    if (begun)
        m_recorder->RequestEnds(how);
    return how;
}

bool CMotion::GoesOn() const {
    return m_link.IsConnected() && !m_link.StopRequested();
}

long long CMotion::GoTarget(const GoRequest& r) const {
    const int a = r.actuator;
    // moveKind 1 takes raw steps and any other value converts units; targetMode 0 is absolute and
    // any other is relative to the current position.
    const long long amount = r.moveKind == 1 ? r.moveSteps : m_table.StepsFromUnits(r.moveUnits, a);
    return r.targetMode == 0 ? amount : m_table.m_nPos[a] + amount;
}

RequestEnd CMotion::Go(const GoRequest& r) {
    m_link.ClearStop();
    const int a = r.actuator;
    if (!IsAxis(a))
        return RequestEnd::Done;
    const long long delta = GoTarget(r) - m_table.m_nPos[a];
    if (delta == 0)
        return RequestEnd::Done;
    const bool begun = BeginRequest("GO");
    // The position MoveBy should end on, clamped as MoveBy clamps, so a move cut short at a limit
    // still counts as reached.
    const long long aim =
        std::min<long long>(std::max<long long>(m_table.m_nPos[a] + delta, Lo(a)), Hi(a));
    MoveBy(a, delta, r.speed);
    return EndRequest(begun, m_table.m_nPos[a] == aim);
}

RequestEnd CMotion::HomeReturn(int speed, const char* request) {
    m_link.ClearStop();
    const bool begun = BeginRequest(request);
    // Actuators go home one after another in index order; a stop or a lost link leaves the rest
    // where they are.
    for (int i = 0; i < kActuators && GoesOn(); ++i)
        MoveBy(i, static_cast<long long>(m_table.m_nHome[i]) - m_table.m_nPos[i], speed);
    bool reached = true;
    for (int i = 0; i < kActuators; ++i)
        reached = reached && m_table.m_nPos[i] == m_table.m_nHome[i];
    return EndRequest(begun, reached);
}

void CMotion::ClampTargets(int t[kActuators], int count) const {
    for (int i = 0; i < kActuators && i < count; ++i) {
        if (t[i] > Hi(i))
            t[i] = Hi(i);
        if (t[i] < Lo(i))
            t[i] = Lo(i);
    }
}

RequestEnd CMotion::PositionSet(const int t[kActuators], int speed, int count) {
    int targets[kActuators];
    for (int i = 0; i < kActuators; ++i)
        targets[i] = t[i];
    ClampTargets(targets, count);
    m_link.ClearStop();
    const bool begun = BeginRequest("Read");
    for (int i = 0; i < kActuators && i < count && GoesOn(); ++i)
        MoveBy(i, static_cast<long long>(targets[i]) - m_table.m_nPos[i], speed);
    bool reached = true;
    // Only the first count actuators are compared, so the others cannot make reached false.
    for (int i = 0; i < kActuators && i < count; ++i)
        reached = reached && m_table.m_nPos[i] == targets[i];
    return EndRequest(begun, reached);
}

JogEnd CMotion::Jog(int axis, int direction, int speed, const JogHold& hold, int lo, int hi) {
    m_link.ClearStop();
    JogEnd end;
    if (!IsAxis(axis) || direction == 0)
        return end;
    const int sign = direction > 0 ? 1 : -1;
    const long long bound = sign > 0 ? hi : lo;
    const int chunk = JogChunkSteps(speed);
    const int from = m_table.m_nPos[axis];
    // Steps left to the bound in the jog direction: jogging down from 50 toward lo -100 gives -1 *
    // (-100 - 50) = 150.
    long long room = sign * (bound - from);
    // A jog with nowhere to go, or released already, is no request.
    if (room <= 0 || !hold.Held()) {
        end.atBound = room <= 0;
        return end;
    }
    const bool begun = BeginRequest("Jog");
    // The hold is handed to the link only while the chunk loop runs and withdrawn before the
    // backlash moves.
    m_link.EndOnRelease(&hold);
    while (room > 0 && hold.Held() && GoesOn()) {
        m_link.SendMove(axis, sign * static_cast<int>(std::min<long long>(chunk, room)), speed);
        room = sign * (bound - m_table.m_nPos[axis]);
    }
    m_link.EndOnRelease(nullptr);
    end.atBound = room <= 0;

    // The final approach comes from the backlash side, as for any move.
    const int b = m_table.m_nBacklash[axis];
    // The backlash pair runs only when the jog moved and went the way the backlash points; a jog
    // the other way already ends from that side.
    if (m_table.m_nPos[axis] != from && sign * b > 0 && GoesOn()) {
        m_link.SendMove(axis, b, speed);
        if (GoesOn())
            m_link.SendMove(axis, -b, speed);
    }
    // Reached is always passed as true, so a jog whose record failed ends as Unrecorded, never
    // NotRecorded.
    end.how = EndRequest(begun, true);
    return end;
}

RequestEnd CMotion::PositionSetInOrder(const int t[kActuators], int speed,
                                       const int order[kActuators]) {
    int targets[kActuators];
    for (int i = 0; i < kActuators; ++i)
        targets[i] = t[i];
    ClampTargets(targets);
    m_link.ClearStop();
    const bool begun = BeginRequest("Read");
    for (int n = 0; n < kActuators && GoesOn(); ++n) {
        const int i = order[n];
        if (!IsAxis(i))
            continue;
        MoveBy(i, static_cast<long long>(targets[i]) - m_table.m_nPos[i], speed);
    }
    bool reached = true;
    for (int i = 0; i < kActuators; ++i)
        reached = reached && m_table.m_nPos[i] == targets[i];
    return EndRequest(begun, reached);
}

} // namespace steprig
