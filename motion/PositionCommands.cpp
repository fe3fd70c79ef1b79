#include "motion/PositionCommands.h"

#include "motion/PositionFile.h"

#include <cstdio>

namespace steprig {

bool SavePositions(const std::string& path, const CActuatorTable& table, IOperator& op) {
    const SaveStatus saved = WritePositionFile(path, table.m_nPos);
    if (saved == SaveStatus::Ok)
        return true;
    op.ShowMessage(SaveFailureText(saved));
    return false;
}

std::string SetPositionsQuestion(const int targets[kActuators]) {
    char text[128];
    std::snprintf(text, sizeof text, "Set positions to %d,%d,%d,%d ?", targets[0], targets[1],
                  targets[2], targets[3]);
    return text;
}

bool ReadPositions(const std::string& path, CActuatorTable& table, CMotion& motion,
                   IMoveSender& link, IOperator& op, int speed) {
    // A line the file lacks leaves its actuator where it stands.
    int targets[kActuators];
    for (int i = 0; i < kActuators; ++i)
        targets[i] = table.m_nPos[i];
    int lines = 0;
    if (!ReadPositionFile(path, targets, &lines)) {
        op.ShowMessage("Can't open file");
        return false;
    }
    if (!link.IsConnected())
        return false;
    // Only the targets read are clamped and driven to: the current position
    // of an actuator whose line is missing may lie beyond a limit.
    motion.ClampTargets(targets, lines);
    if (op.AskYesNo(SetPositionsQuestion(targets)))
        motion.PositionSet(targets, speed, lines);
    return true;
}

} // namespace steprig
