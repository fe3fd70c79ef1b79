// What steprig-cmd prints about the actuators: one text line each, or one
// JSON object for scripts.
#pragma once

#include "model/ActuatorTable.h"
#include "rig/PositionDoubts.h"

#include <string>
#include <vector>

namespace steprig {

// One line per actuator, tab-separated: number, name, steps, units, unit,
// lower limit, upper limit, home (all but the units in steps).
std::string StatusLines(const CActuatorTable& table);

// The record a status shows beside the table: each actuator's certainty,
// the lines of the doubts, and the move that runs, if one does.
struct StatusRecord {
    ActuatorCertainty actuator[kActuators];
    std::vector<std::string> doubts;
    // A move runs: actuator `axis` (0 ... 3) from `from` to `to`, with the
    // chunk `chunkFrom` -> `chunkTo` on its way when chunkAxis >= 0.
    int axis = -1;
    int from = 0;
    int to = 0;
    bool chunk = false;
    int chunkFrom = 0;
    int chunkTo = 0;
};

// True when every actuator that stands still is certain.
bool StandingCertain(const StatusRecord& rec);

// {"actuators":[...],"certain":...}: each actuator with its "certain" and,
// for one in doubt, its "range" ([lo,hi] or null); then "certain" (of those
// standing still), when `result` is not empty "result":"<result>", when
// `journal` is not empty "journal":"<path>", then "doubts" and "moving"
// ({"actuator","from","to","chunk":[from,to]} or null); ends with a newline.
std::string StatusJson(const CActuatorTable& table, const StatusRecord& rec,
                       const std::string& result, const std::string& journal = "");

// The lines a plain status says on stderr: the move that runs, the doubts.
std::string StatusNotes(const StatusRecord& rec);

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace steprig
