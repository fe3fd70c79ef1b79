// What the program does with the journal as it starts: take the lock, read
// the saved state, put it to the operator when it is in doubt and start the
// counters from the answer.
#pragma once

#include "journal/JournalRecord.h"
#include "journal/PositionJournal.h"
#include "link/Operator.h"
#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

constexpr char kJournalHeldElsewhere[] =
    "Another Steprig is recording the positions; this one does not.";

// The positions the state stands for: a chunk in flight counts at its end,
// since the controller finishes a chunk it has received.
void SavedPositions(const JournalState& s, int out[kActuators]);

// True when the state must be put to the operator: positions other than the
// table's homes, a chunk in flight, or another table.
bool InDoubt(const JournalState& s, const CActuatorTable& table);

// The question's lines, "\n" between them.
std::string StartQuestion(const JournalState& s, const CActuatorTable& table);

// The whole start on `folder`: says why the journal cannot be used, or asks
// when the saved state is in doubt; Yes puts the saved positions into the
// table's counters, No keeps the homes, and either is recorded. True when the
// counters changed.
bool StartJournal(CPositionJournal& journal, CActuatorTable& table, IOperator& op,
                  const std::string& folder);

} // namespace steprig
