/*
 * Records each actuator's last reported position during a move and lays them over a copy of the
 * table once Begin has seeded them.
 */
#include "cmd/MoveProgress.h"

namespace steprig {

void MoveProgress::Begin(const int counters[kActuators]) {
    for (int k = 0; k < kActuators; ++k)
        m_nReached[k] = counters[k];
    m_bMoving = true;
}

void MoveProgress::Progress(int axis, int position) {
    // Reports for an axis out of range are ignored.
    if (axis >= 0 && axis < kActuators)
        m_nReached[axis] = position;
}

CActuatorTable MoveProgress::Shown(const CActuatorTable& table) const {
    CActuatorTable shown = table;
    if (m_bMoving)
        for (int k = 0; k < kActuators; ++k)
            shown.m_nPos[k] = m_nReached[k];
    return shown;
}

} // namespace steprig
