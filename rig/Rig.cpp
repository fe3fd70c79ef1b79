#include "rig/Rig.h"

#include "motion/PositionCommands.h"

namespace steprig {

Rig::Rig(CSerialPort& port, IOperator& op, IClock& clock)
    : m_link(m_table, port, op, clock), m_motion(m_table, m_link), m_op(op) {}

std::string Rig::LoadTable(const char* path, PanelValues panels[kActuators]) {
    m_table.SetDefaults();
    const ConfigFile cfg = ReadConfigFile(path);
    ApplyConfig(cfg, m_table, panels);
    m_table.DeriveLimits();
    return DescribeRefusals(cfg);
}

std::string Rig::LoadTable(const char* path) {
    PanelValues panels[kActuators];
    for (int k = 0; k < kActuators; ++k)
        panels[k] = DefaultPanel(k);
    return LoadTable(path, panels);
}

// Nothing records the positions between runs yet: the counters start on the
// homes the table gives, which is what every start assumes.
std::vector<std::string> Rig::PositionDoubts() const {
    return {};
}

bool Rig::SavePositions(const std::string& path) {
    return steprig::SavePositions(path, m_table, m_op);
}

bool Rig::ReadPositions(const std::string& path, int speed) {
    return steprig::ReadPositions(path, m_table, m_motion, m_link, m_op, speed);
}

} // namespace steprig
