/*
 * Decides at start which counters the program takes. SavedPositions counts a chunk in flight at
 * its end. InDoubt flags a saved state with a chunk in flight, another table stamp or positions
 * off the homes. StartQuestion words that state for the operator. StartJournal opens the journal
 * and either assumes the table's counters without writing or asks, then records the answer.
 */
#include "journal/StartCheck.h"

#include <cstdio>

namespace steprig {

void SavedPositions(const JournalState& s, int out[kActuators]) {
    for (int i = 0; i < kActuators; ++i)
        out[i] = s.pos[i];
    // The axis is range-checked before it indexes out. Example: pos 0,0,0,0 with axis 2 and to 500
    // gives 0,0,500,0.
    if (s.axis >= 0 && s.axis < kActuators)
        out[s.axis] = s.to;
}

bool InDoubt(const JournalState& s, const CActuatorTable& table) {
    if (s.axis >= 0 || s.table != StampOf(table))
        return true;
    for (int i = 0; i < kActuators; ++i)
        if (s.pos[i] != table.m_nHome[i])
            return true;
    return false;
}

std::string StartQuestion(const JournalState& s, const CActuatorTable& table) {
    int p[kActuators];
    SavedPositions(s, p);
    char line[160];
    std::snprintf(line, sizeof line, "When Steprig last ended, the actuators stood at %d,%d,%d,%d.",
                  p[0], p[1], p[2], p[3]);
    std::string text = line;
    if (s.axis >= 0) {
        std::snprintf(line, sizeof line, "Actuator #%d was moving: it stands between %d and %d.",
                      s.axis + 1, s.from, s.to);
        text += "\n";
        text += line;
    }
    if (s.table != StampOf(table))
        text += "\nconfig.txt has changed since then.";
    return text + "\nTake these positions?";
}

bool StartJournal(CPositionJournal& journal, CActuatorTable& table, IOperator& op,
                  const std::string& folder) {
    switch (journal.Open(folder)) {
    case CPositionJournal::Ownership::Owner:
        break;
    case CPositionJournal::Ownership::HeldElsewhere:
        op.ShowMessage(kJournalHeldElsewhere);
        return false;
    case CPositionJournal::Ownership::Failed:
        op.ShowMessage("Positions cannot be recorded: " + journal.OpenFailure());
        return false;
    }
    const JournalRead& saved = journal.Saved();
    if (saved.status == JournalStatus::Damaged) {
        op.ShowMessage("The saved positions could not be read: " + saved.reason);
        // Nothing is written here, so the damaged file stays as it is until the first move's
        // record replaces it.
        journal.Assume(table.m_nPos);
        return false;
    }
    // No journal yet, or a clean state at the homes on the same table: no question is asked.
    if (saved.status == JournalStatus::Empty || !InDoubt(saved.state, table)) {
        journal.Assume(table.m_nPos);
        return false;
    }
    if (!op.AskYesNo(StartQuestion(saved.state, table))) {
        // No keeps the table's counters and records them at once.
        journal.Adopt(table.m_nPos);
        return false;
    }
    int p[kActuators];
    SavedPositions(saved.state, p);
    // Yes copies the saved positions into the table's counters before they are recorded.
    for (int i = 0; i < kActuators; ++i)
        table.m_nPos[i] = p[i];
    journal.Adopt(table.m_nPos);
    return true;
}

} // namespace steprig
