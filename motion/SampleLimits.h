// Sample limits: per actuator a lower and upper step limit inside the
// table's, kept apart from config.txt so that setting them leaves the
// positions and their certainty as they are. Kept as text, one line an
// actuator that has them:
//     N LOW HIGH
// with N 1 ... 4 and the limits in steps.
#pragma once

#include "model/ActuatorTable.h"

#include <string>

namespace steprig {

constexpr char kSampleLimitsFile[] = "limits.txt";

struct SampleLimits {
    bool set[kActuators] = {};
    int lo[kActuators] = {};
    int hi[kActuators] = {};
};

// The limits a move of actuator `axis` keeps: the table's, narrowed by the
// sample limits where they are set.
int LowerLimit(const CActuatorTable& table, const SampleLimits& s, int axis);
int UpperLimit(const CActuatorTable& table, const SampleLimits& s, int axis);

// False with the reason when LOW ... HIGH cannot be actuator `axis`'s sample
// limits: LOW above HIGH, or either beyond the table's limits.
bool SampleLimitsFit(const CActuatorTable& table, int axis, int lo, int hi, std::string* why);

std::string EncodeSampleLimits(const SampleLimits& s);
// False with "LINE: why" at the first damaged line; then *s is untouched.
bool DecodeSampleLimits(const std::string& text, SampleLimits* s, std::string* why);

} // namespace steprig
