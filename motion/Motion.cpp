#include "motion/Motion.h"

#include "model/SaturatingInt.h"

namespace steprig {

namespace {

bool IsAxis(int axis) {
    return axis >= 0 && axis < kActuators;
}

} // namespace

int CMotion::MoveAxis(int axis, int delta, int speed) {
    MoveBy(axis, delta, speed);
    return 0;
}

void CMotion::MoveBy(int axis, long long delta, int speed) {
    if (!m_link.IsConnected() || !IsAxis(axis))
        return;
    const long long cur = m_table.m_nPos[axis];
    const long long maxStep = m_table.m_nMaxStep[axis];
    const long long minStep = m_table.m_nMinStep[axis];
    if (cur + delta > maxStep)
        delta = maxStep - cur;
    else if (cur + delta < minStep)
        delta = minStep - cur;

    // The overshoot is not held against the limits: the actuator may pass a
    // limit by up to |b| steps on its way back.
    const long long b = m_table.m_nBacklash[axis];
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

void CMotion::EndRequest(bool begun) {
    if (!begun)
        return;
    const RequestEnd how = !m_link.IsConnected()    ? RequestEnd::GaveUp
                           : m_link.StopRequested() ? RequestEnd::Stopped
                                                    : RequestEnd::Done;
    m_recorder->RequestEnds(how);
}

bool CMotion::GoesOn() const {
    return m_link.IsConnected() && !m_link.StopRequested();
}

void CMotion::Go(const GoRequest& r) {
    m_link.ClearStop();
    const int a = r.actuator;
    if (!IsAxis(a))
        return;
    const long long amount = r.moveKind == 1 ? r.moveSteps : m_table.StepsFromUnits(r.moveUnits, a);
    const long long delta = r.targetMode == 0 ? amount - m_table.m_nPos[a] : amount;
    if (delta == 0)
        return;
    const bool begun = BeginRequest("GO");
    MoveBy(a, delta, r.speed);
    EndRequest(begun);
}

void CMotion::HomeReturn(int speed, const char* request) {
    m_link.ClearStop();
    const bool begun = BeginRequest(request);
    for (int i = 0; i < kActuators && GoesOn(); ++i)
        MoveBy(i, static_cast<long long>(m_table.m_nHome[i]) - m_table.m_nPos[i], speed);
    EndRequest(begun);
}

void CMotion::ClampTargets(int t[kActuators], int count) const {
    for (int i = 0; i < kActuators && i < count; ++i) {
        if (t[i] > m_table.m_nMaxStep[i])
            t[i] = m_table.m_nMaxStep[i];
        if (t[i] < m_table.m_nMinStep[i])
            t[i] = m_table.m_nMinStep[i];
    }
}

void CMotion::PositionSet(const int t[kActuators], int speed, int count) {
    int targets[kActuators];
    for (int i = 0; i < kActuators; ++i)
        targets[i] = t[i];
    ClampTargets(targets, count);
    m_link.ClearStop();
    const bool begun = BeginRequest("Read");
    for (int i = 0; i < kActuators && i < count && GoesOn(); ++i)
        MoveBy(i, static_cast<long long>(targets[i]) - m_table.m_nPos[i], speed);
    EndRequest(begun);
}

} // namespace steprig
