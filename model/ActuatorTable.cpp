/*
 * Fills the table's defaults and converts between units, steps and percent for actuator i on the
 * linear scale of m_nRange steps over m_dMax - m_dMin units, with integer results truncated and
 * saturated rather than wrapped.
 */
#include "model/ActuatorTable.h"

#include "model/SaturatingInt.h"

#include <cstdio>

namespace steprig {

void CActuatorTable::SetDefaults() {
    for (int i = 0; i < kActuators; ++i) {
        std::snprintf(m_szName[i], kTextSize, "%d.", i + 1);
        m_szUnit[i][0] = '\0';
        m_dMin[i] = -10000;
        m_dMax[i] = 10000;
        // The defaults give 10000 - (-10000) = 20000 steps over 20000 units, so one step per unit.
        m_nRange[i] = TruncateToSaturatedInt(m_dMax[i] - m_dMin[i]);
        // Home is the midpoint of the range: (10000 + -10000) / 2 = 0.
        m_nHome[i] = TruncateToSaturatedInt((m_dMax[i] + m_dMin[i]) / 2);
        m_nBacklash[i] = 0;
        m_nPos[i] = 0;
    }
    DeriveLimits();
}

void CActuatorTable::DeriveLimits() {
    for (int i = 0; i < kActuators; ++i) {
        m_nMinStep[i] = StepsFromUnits(m_dMin[i], i);
        m_nMaxStep[i] = StepsFromUnits(m_dMax[i], i);
    }
}

int CActuatorTable::StepsFromUnits(double x, int i) const {
    // Product first, then the division: dividing first rounds differently and
    // can move a conversion across a whole step before the truncation.
    return TruncateToSaturatedInt(m_nRange[i] * x / (m_dMax[i] - m_dMin[i]));
}

double CActuatorTable::UnitsFromSteps(int s, int i) const {
    return s * (m_dMax[i] - m_dMin[i]) / m_nRange[i];
}

int CActuatorTable::PercentFromSteps(int s, int i) const {
    // Percent of the way up from m_dMin: with the defaults, s = 0 gives (0 + 10000) * 100 / 20000
    // = 50.
    return TruncateToSaturatedInt((UnitsFromSteps(s, i) - m_dMin[i]) * 100 /
                                  (m_dMax[i] - m_dMin[i]));
}

std::string FormatUnits(double value, const char* unit) {
    char text[2 * kTextSize + 64];
    std::snprintf(text, sizeof text, "%lg%s", value, unit);
    return text;
}

} // namespace steprig
