// What a start makes of the saved positions: where they stand, whether they
// are in doubt, and the one list of the reasons why, as lines for the
// operator's question or a script's refusal.
#pragma once

#include "journal/JournalRecord.h"
#include "model/ActuatorTable.h"

#include <string>
#include <vector>

namespace steprig {

constexpr char kJournalHeldElsewhere[] =
    "Another Steprig is recording the positions; this one does not.";
constexpr char kJournalHeldAtConnect[] =
    "Another Steprig is recording the positions; this one does not connect.";
constexpr char kCannotRecord[] = "Positions cannot be recorded: ";
constexpr char kUnreadable[] = "The saved positions could not be read: ";

// The positions the state stands for: a chunk in flight counts at its end,
// since the controller finishes a chunk it has received.
void SavedPositions(const JournalState& s, int out[kActuators]);

// The reasons the saved state cannot be taken as certain: a chunk was in
// flight, or the table has changed since. Empty when it can.
std::vector<std::string> DoubtReasons(const JournalState& s, const CActuatorTable& table);

// True when the start puts the state to the operator: a reason of
// DoubtReasons, or positions other than the table's homes.
bool InDoubt(const JournalState& s, const CActuatorTable& table);

// The start question's lines, "\n" between them: where the actuators stood,
// the reasons, "Take these positions?".
std::string StartQuestion(const JournalState& s, const CActuatorTable& table);

// The line that says a damaged journal's reason.
std::string UnreadableLine(const std::string& reason);

} // namespace steprig
