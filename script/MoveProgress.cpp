/*
 * Tracks where each actuator stands between Begin and End, passes each chunk to the watcher, and
 * puts the reached counts over a table's positions only while a move runs.
 */
#include "script/MoveProgress.h"

namespace steprig {

void MoveProgress::Begin(const int counters[kActuators]) {
    for (int k = 0; k < kActuators; ++k)
        m_nFrom[k] = m_nReached[k] = counters[k];
    m_bMoving = true;
}

void MoveProgress::Progress(int axis, int position, int to) {
    // An axis outside the actuator range is ignored, so it never indexes the arrays or reaches the
    // watcher.
    if (!IsActuatorIndex(axis))
        return;
    m_nReached[axis] = position;
    if (m_watcher)
        m_watcher(axis, m_nFrom[axis], to, position);
}

CActuatorTable MoveProgress::Shown(const CActuatorTable& table) const {
    CActuatorTable shown = table;
    if (m_bMoving)
        for (int k = 0; k < kActuators; ++k)
            shown.m_nPos[k] = m_nReached[k];
    return shown;
}

} // namespace steprig
