// What steprig-cmd prints about the actuators: one text line each, or one
// JSON object for scripts.
#pragma once

#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

// One line per actuator, tab-separated: number, name, steps, units, unit,
// lower limit, upper limit, home (all but the units in steps).
std::string StatusLines(const CActuatorTable& table);

// {"actuators":[...],"certain":...} and, when `result` is not empty,
// "result":"<result>", when `journal` is not empty "journal":"<path>"; ends
// with a newline.
std::string StatusJson(const CActuatorTable& table, bool certain, const std::string& result,
                       const std::string& journal = "");

// `text` as a JSON string, quotes included.
std::string JsonString(const std::string& text);

} // namespace steprig
