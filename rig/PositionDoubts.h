// The one record of where the actuators stand: per actuator either certain or
// the reasons to doubt it, with the range the truth lies in where one is
// known. Every front end reads it, so the window, the scripts, status and
// rigs say the same.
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
constexpr char kNoJournal[] =
    "The state folder holds no journal: where the actuators stand is not known.";
constexpr char kTableChanged[] = "config.txt has changed since then.";
constexpr char kUnrecorded[] =
    "The actuators moved without recording their positions: the journal is stale.";
constexpr char kDoubtsUnreadable[] = "The record of doubts could not be read: ";

// One reason to doubt some of the actuators. A chunk in flight (`ranged`)
// names one actuator, whose truth lies between its counter plus `lo` and its
// counter plus `hi`, so the range follows the counter as it moves; any other
// doubt says `why` and leaves the range open. A doubt that names no actuator
// is a note said with the others, such as where the actuators stood.
struct Doubt {
    unsigned actuators = 0; // bit k: actuator k + 1
    bool ranged = false;
    int lo = 0;
    int hi = 0;
    // The counter a kept range was written against, and the journal's last
    // record then.
    int anchor = 0;
    long long seq = -1;
    std::string why;
};

constexpr unsigned kAllActuators = (1u << kActuators) - 1;

// The doubt of a chunk from `from` to `to` of actuator `axis`, the counter
// standing at `counter`.
Doubt ChunkDoubt(int axis, int from, int to, int counter);

// The line a doubt says, the counters standing at `pos`.
std::string DoubtLine(const Doubt& d, const int pos[kActuators]);
// Every line, in order.
std::vector<std::string> DoubtLines(const std::vector<Doubt>& doubts, const int pos[kActuators]);

// Where one actuator stands as the record says.
struct ActuatorCertainty {
    bool certain = true;
    // Only for a doubt: the truth lies in lo ... hi, when known.
    bool rangeKnown = false;
    int lo = 0;
    int hi = 0;
};
ActuatorCertainty CertaintyOf(const std::vector<Doubt>& doubts, int k, const int pos[kActuators]);
// True when a doubt names an actuator.
bool AnyDoubt(const std::vector<Doubt>& doubts);
// Takes actuator k out of every doubt; a list left with notes only is
// emptied.
void ClearDoubt(std::vector<Doubt>& doubts, int k);

// The positions the state stands for: a chunk in flight counts at its end,
// since the controller finishes a chunk it has received.
void SavedPositions(const JournalState& s, int out[kActuators]);

// The doubts a whole journal record leaves under `table`: the chunk in
// flight, each actuator whose part of the table changed, each that stands
// outside the table's limits now. `outside` gets the bits of the last ones.
std::vector<Doubt> SavedDoubts(const JournalState& s, const CActuatorTable& table,
                               unsigned* outside);

// The line "When Steprig last ended, the actuators stood at ...".
std::string StoodLine(const int pos[kActuators]);

// The start question's lines, "\n" between them, then "Take these
// positions?".
std::string TakeQuestion(const std::vector<std::string>& lines);

// The line that says a damaged journal's reason.
std::string UnreadableLine(const std::string& reason);

// The line that says an actuator stands outside its limits.
std::string OutsideLine(int k, int pos, const CActuatorTable& table);

} // namespace steprig
