// What "Save" and "Read" do once the operator has picked a file: the window
// shows the file dialogs and calls these.
#pragma once

#include "core/Operator.h"
#include "link/MoveSender.h"
#include "model/ActuatorTable.h"
#include "motion/Motion.h"

#include <string>

namespace steprig {

// Called by "Save" with the chosen path: writes the four position counters.
// Works connected or not; reports "Can't create file" or "Can't write file".
// True when the file was written.
bool SavePositions(const std::string& path, const CActuatorTable& table, IOperator& op);

// Called by "Read" with the chosen path: reads the targets, and while the link
// is connected clamps them, asks "Set positions to %d,%d,%d,%d ?" and on Yes
// drives the actuators there. Lines missing from the file keep their
// actuators where they are: neither clamped nor addressed. Reports "Can't open file" when the file
// cannot be read. Returns true when the question was asked, whatever the answer: then the window
// refreshes its position display; false means nothing changed.
bool ReadPositions(const std::string& path, CActuatorTable& table, CMotion& motion,
                   IMoveSender& link, IOperator& op, int speed);

// The question with the clamped targets filled in.
std::string SetPositionsQuestion(const int targets[kActuators]);

} // namespace steprig
