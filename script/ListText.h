// What steprig-cmd prints for the named positions, the sample limits and
// an estimate: text lines for people, one JSON value for scripts.
#pragma once

#include "model/ActuatorTable.h"
#include "motion/NamedPositions.h"
#include "motion/SampleLimits.h"

#include <string>
#include <vector>

namespace steprig {

// The list as its file holds it, one entry a line.
std::string PositionListLines(const std::vector<NamedPosition>& list);
// [{"name":...,"steps":[...],"units":[...],"order":[3,1,2,4]},...]; units by
// `table`.
std::string PositionListJson(const std::vector<NamedPosition>& list, const CActuatorTable& table);

// One line per actuator, tab-separated: number, lower and upper limit in
// steps, "sample" where sample limits narrow them, else "table".
std::string LimitLines(const CActuatorTable& table, const SampleLimits& s);
// {"limits":[{"actuator":1,"low":...,"high":...,"sample":true},...]}
std::string LimitJson(const CActuatorTable& table, const SampleLimits& s);

// "12.3 s" or "2 min 5.0 s", one line.
std::string EstimateLine(double seconds);
// {"seconds":...}
std::string EstimateJson(double seconds);

} // namespace steprig
