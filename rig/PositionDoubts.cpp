#include "rig/PositionDoubts.h"

#include <cstdio>

namespace steprig {

void SavedPositions(const JournalState& s, int out[kActuators]) {
    for (int i = 0; i < kActuators; ++i)
        out[i] = s.pos[i];
    if (s.axis >= 0 && s.axis < kActuators)
        out[s.axis] = s.to;
}

std::vector<std::string> DoubtReasons(const JournalState& s, const CActuatorTable& table) {
    std::vector<std::string> lines;
    int p[kActuators];
    SavedPositions(s, p);
    char line[160];
    if (s.axis >= 0) {
        std::snprintf(line, sizeof line, "Actuator #%d was moving: it stands between %d and %d.",
                      s.axis + 1, s.from, s.to);
        lines.push_back(line);
    }
    if (s.table != StampOf(table))
        lines.push_back("config.txt has changed since then.");
    if (lines.empty())
        return lines;
    std::snprintf(line, sizeof line, "When Steprig last ended, the actuators stood at %d,%d,%d,%d.",
                  p[0], p[1], p[2], p[3]);
    lines.insert(lines.begin(), line);
    return lines;
}

bool InDoubt(const JournalState& s, const CActuatorTable& table) {
    if (!DoubtReasons(s, table).empty())
        return true;
    for (int i = 0; i < kActuators; ++i)
        if (s.pos[i] != table.m_nHome[i])
            return true;
    return false;
}

std::string StartQuestion(const JournalState& s, const CActuatorTable& table) {
    std::vector<std::string> lines = DoubtReasons(s, table);
    if (lines.empty()) {
        char line[160];
        std::snprintf(line, sizeof line,
                      "When Steprig last ended, the actuators stood at %d,%d,%d,%d.", s.pos[0],
                      s.pos[1], s.pos[2], s.pos[3]);
        lines.push_back(line);
    }
    std::string text;
    for (const std::string& l : lines)
        text += l + "\n";
    return text + "Take these positions?";
}

std::string UnreadableLine(const std::string& reason) {
    return kUnreadable + reason + ".";
}

} // namespace steprig
