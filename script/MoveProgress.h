// Where the actuators stand while a move runs. The link advances a counter
// to the move's end before the first chunk goes out, so a status asked for
// meanwhile takes each actuator's position from the chunks reported instead.
#pragma once

#include "model/ActuatorTable.h"

#include <functional>

namespace steprig {

class MoveProgress {
public:
    // Told each chunk: actuator `axis` (0 ... 3) moves from `from` to `to`
    // and stands at `position`.
    using Watcher = std::function<void(int axis, int from, int to, int position)>;

    // Called as a move begins, before its counter changes.
    void Begin(const int counters[kActuators]);
    // Called after each chunk: `axis` stands at `position` on its way to
    // `to`.
    void Progress(int axis, int position, int to);
    // Called as the move ends.
    void End() { m_bMoving = false; }
    bool Moving() const { return m_bMoving; }
    // Where actuator k stood as the move began.
    int From(int k) const { return m_nFrom[k]; }

    // The table as it stands now: with the positions reached while a move
    // runs, else as it is.
    CActuatorTable Shown(const CActuatorTable& table) const;

    void Watch(Watcher watcher) { m_watcher = std::move(watcher); }

private:
    bool m_bMoving = false;
    int m_nFrom[kActuators] = {};
    int m_nReached[kActuators] = {};
    Watcher m_watcher;
};

} // namespace steprig
