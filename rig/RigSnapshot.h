// What a front end may read of the rig while a request runs on the engine:
// the counters, the reasons to doubt them, each actuator's certainty, the
// journal's chunk in flight and the connection, as the engine's thread last
// saw them.
#pragma once

#include "journal/JournalRecord.h"
#include "model/ActuatorTable.h"
#include "rig/PositionDoubts.h"

#include <string>
#include <vector>

namespace steprig {

struct RigSnapshot {
    CActuatorTable table;
    std::vector<std::string> doubts;
    ActuatorCertainty certainty[kActuators];
    JournalState current;
    bool connected = false;
};

} // namespace steprig
