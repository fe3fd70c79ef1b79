#include "model/ActuatorTable.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace steprig {

int TruncateToInt(double v) {
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

void CActuatorTable::SetDefaults() {
    for (int i = 0; i < kActuators; ++i) {
        std::snprintf(m_szName[i], kTextSize, "%d.", i + 1);
        m_szUnit[i][0] = '\0';
        m_dMin[i] = -10000;
        m_dMax[i] = 10000;
        m_nRange[i] = TruncateToInt(m_dMax[i] - m_dMin[i]);
        m_nHome[i] = TruncateToInt((m_dMax[i] + m_dMin[i]) / 2);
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
    // Product first, then the division, as the step counts are defined.
    return TruncateToInt(m_nRange[i] * x / (m_dMax[i] - m_dMin[i]));
}

double CActuatorTable::UnitsFromSteps(int s, int i) const {
    return s * (m_dMax[i] - m_dMin[i]) / m_nRange[i];
}

int CActuatorTable::PercentFromSteps(int s, int i) const {
    return TruncateToInt((UnitsFromSteps(s, i) - m_dMin[i]) * 100 / (m_dMax[i] - m_dMin[i]));
}

std::string FormatUnits(double value, const char* unit) {
    char text[2 * kTextSize + 64];
    std::snprintf(text, sizeof text, "%lg%s", value, unit);
    return text;
}

} // namespace steprig
