/*
 * Turns accepted config entries into the actuator table and the panel texts, and supplies the
 * window's defaults for an actuator that no entry configures.
 */
#include "model/ConfigFile.h"

#include <cstdio>

namespace steprig {

PanelValues DefaultPanel(int k) {
    char name[16];
    std::snprintf(name, sizeof name, "%d.", k + 1);
    // The same scale as CActuatorTable::SetDefaults: 20000 steps over -10000 ... 10000, with
    // position 0 shown at 50 percent.
    return PanelValues{name, "-10000", "10000", 20000, "0", 50};
}

void ApplyConfig(const ConfigFile& cfg, CActuatorTable& table, PanelValues panels[kActuators]) {
    for (int k = 0; k < cfg.count && k < kActuators; ++k) {
        const ConfigEntry& e = cfg.entries[k];
        std::snprintf(table.m_szName[k], kTextSize, "%s", e.name.c_str());
        std::snprintf(table.m_szUnit[k], kTextSize, "%s", e.unit.c_str());
        table.m_dMin[k] = e.min;
        table.m_dMax[k] = e.max;
        table.m_nRange[k] = e.steps;
        table.m_nHome[k] = e.home;
        table.m_nBacklash[k] = e.backlash;
        // A configured actuator starts at its home, so its position text and percent below are
        // derived from that home.
        table.m_nPos[k] = e.home;

        PanelValues& p = panels[k];
        p.name = table.m_szName[k];
        p.minText = FormatUnits(e.min, table.m_szUnit[k]);
        p.maxText = FormatUnits(e.max, table.m_szUnit[k]);
        p.rangeShown = e.steps;
        p.posText = FormatUnits(table.UnitsFromSteps(table.m_nPos[k], k), table.m_szUnit[k]);
        p.percent = table.PercentFromSteps(table.m_nPos[k], k);
    }
}

} // namespace steprig
