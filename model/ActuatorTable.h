// The actuator table: per-actuator scale, limits and the position counters.
// Plain data with its conversions, so that the same code runs with and
// without a window.
#pragma once

#include "core/Actuators.h"

#include <string>

namespace steprig {

constexpr int kTextSize = 256;

struct CActuatorTable {
    char m_szName[kActuators][kTextSize];
    char m_szUnit[kActuators][kTextSize];
    double m_dMin[kActuators];
    double m_dMax[kActuators];
    int m_nRange[kActuators];
    int m_nHome[kActuators];
    int m_nBacklash[kActuators];
    int m_nMinStep[kActuators];
    int m_nMaxStep[kActuators];
    int m_nPos[kActuators];

    CActuatorTable() { SetDefaults(); }

    // Names "1." ... "4.", range -10000 ... 10000, 20000 steps, home from the
    // range ends, no backlash, positions 0. Limits are derived afterwards.
    void SetDefaults();
    // Step limits from the range ends; done once after the configuration.
    void DeriveLimits();

    int StepsFromUnits(double x, int i) const;
    double UnitsFromSteps(int s, int i) const;
    int PercentFromSteps(int s, int i) const;
};

// "%lg%s": a value in units followed directly by the unit suffix.
std::string FormatUnits(double value, const char* unit);

} // namespace steprig
