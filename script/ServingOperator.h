// The script operator of a Steprig that serves without a window: besides
// keeping the messages, it follows each move, so that a status asked for
// during the move shows where the actuators stand.
#pragma once

#include "script/MoveProgress.h"
#include "script/ScriptOperator.h"
#include "model/ActuatorTable.h"

namespace steprig {

class ServingOperator : public ScriptOperator {
public:
    // The table whose counters the moves change.
    void Follow(const CActuatorTable& table) { m_table = &table; }

    void BeginWait() override {
        if (m_table)
            m_progress.Begin(m_table->m_nPos);
    }
    void EndWait() override { m_progress.End(); }
    void ShowProgress(int axis, int position) override {
        if (m_table)
            m_progress.Progress(axis, position, m_table->m_nPos[axis]);
    }

    MoveProgress& Progress() { return m_progress; }

private:
    const CActuatorTable* m_table = nullptr;
    MoveProgress m_progress;
};

} // namespace steprig
