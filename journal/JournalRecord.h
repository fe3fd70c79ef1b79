// One record of the position journal: the four counters, the chunk in
// flight if any, and the actuator table they were counted on. A record is
// one text line ending in a checksum, so that a line cut short or changed is
// told from a whole one.
#pragma once

#include "model/ActuatorTable.h"

#include <cstdint>
#include <string>

namespace steprig {

// What of the actuator table the counters depend on: per actuator the range
// ends (as their exact bits), the step count, home and backlash.
struct TableStamp {
    std::uint64_t minBits[kActuators] = {};
    std::uint64_t maxBits[kActuators] = {};
    int range[kActuators] = {};
    int home[kActuators] = {};
    int backlash[kActuators] = {};

    bool operator==(const TableStamp& o) const;
    bool operator!=(const TableStamp& o) const { return !(*this == o); }
};

TableStamp StampOf(const CActuatorTable& table);

struct JournalState {
    long long seq = 0;
    int pos[kActuators] = {};
    // The chunk whose step command may have gone out: actuator `axis` moves
    // from pos[axis] == from to `to`. axis is -1 when nothing is in flight.
    int axis = -1;
    int from = 0;
    int to = 0;
    TableStamp table;
};

// The record as one line, "\n" included.
std::string EncodeRecord(const JournalState& s);
// True when `line` (without its "\n") is a whole record, its checksum
// holding; fills `s`.
bool DecodeRecord(const std::string& line, JournalState* s);

// Why a whole record cannot be: a position outside the limits of the table it
// names, a chunk of more than a chunk's steps or that does not start at its
// actuator's position. Empty when it can be.
std::string WhyNoSense(const JournalState& s);

// Missing: the state folder exists but holds no journal (deleted, a dangling
// link, not a regular file).
enum class JournalStatus { Empty, Missing, Ok, Damaged };

struct JournalRead {
    // Empty: there is no journal file.
    JournalStatus status = JournalStatus::Empty;
    JournalState state;
    // Why a damaged journal cannot be used.
    std::string reason;
};

// The last record of the bytes of an existing journal file. Only what
// follows the last line end is a write cut short (a last line without its
// line end, or zero bytes) and is passed over; any whole line that is no
// record, a record that cannot be (WhyNoSense), record numbers that do not
// rise, an empty file or one without a whole record make the journal
// damaged, with the reason. `tail`: the bytes are the file's end, read from
// inside a record, which is skipped to the first line end.
JournalRead ReadJournal(const std::string& bytes, bool tail = false);

} // namespace steprig
