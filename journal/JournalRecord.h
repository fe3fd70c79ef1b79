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
// True when `line` (without its "\n") is a whole record; fills `s`.
bool DecodeRecord(const std::string& line, JournalState* s);

enum class JournalStatus { Empty, Ok, Damaged };

struct JournalRead {
    JournalStatus status = JournalStatus::Empty;
    JournalState state;
    // Why a damaged journal cannot be used.
    std::string reason;
};

// The last whole record of the journal's bytes. What follows it and is no
// whole record is a write cut short and is passed over; a damaged record
// before a whole one, or none at all, makes the journal damaged.
JournalRead ReadJournal(const std::string& bytes);

} // namespace steprig
