/*
 * Narrows the actuator table's step limits with optional sample limits for each actuator.
 * LowerLimit and UpperLimit give the limits a move keeps, and SampleLimitsFit checks a proposed
 * pair against the table. The text form is one "N LOW HIGH" line for each actuator that has sample
 * limits, with N counted from 1.
 */
#include "motion/SampleLimits.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace steprig {

namespace {

bool ParseInt(const std::string& word, long long lo, long long hi, int* value) {
    // Whole-word parsing: no leading "+", no trailing characters, and the value must lie in lo ...
    // hi.
    if (word.empty() || word[0] == '+')
        return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(word.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || n < lo || n > hi)
        return false;
    *value = static_cast<int>(n);
    return true;
}

} // namespace

int LowerLimit(const CActuatorTable& table, const SampleLimits& s, int axis) {
    const int lo = table.m_nMinStep[axis];
    // The tighter of the two: table limits -1000 ... 1000 with sample limits -200 ... 5000 give
    // -200 ... 1000.
    return s.set[axis] ? std::max(lo, s.lo[axis]) : lo;
}

int UpperLimit(const CActuatorTable& table, const SampleLimits& s, int axis) {
    const int hi = table.m_nMaxStep[axis];
    return s.set[axis] ? std::min(hi, s.hi[axis]) : hi;
}

bool SampleLimitsFit(const CActuatorTable& table, int axis, int lo, int hi, std::string* why) {
    const std::string a = "actuator #" + std::to_string(axis + 1);
    if (lo > hi) {
        *why =
            "the lower limit " + std::to_string(lo) + " lies above the upper " + std::to_string(hi);
        return false;
    }
    // Sample limits may only narrow the table's; a range reaching past either table limit is
    // refused.
    if (lo < table.m_nMinStep[axis] || hi > table.m_nMaxStep[axis]) {
        *why = "sample limits " + std::to_string(lo) + " ... " + std::to_string(hi) +
               " steps leave the table's limits of " + a + ", " +
               std::to_string(table.m_nMinStep[axis]) + " ... " +
               std::to_string(table.m_nMaxStep[axis]) + " steps";
        return false;
    }
    return true;
}

std::string EncodeSampleLimits(const SampleLimits& s) {
    std::string out;
    for (int k = 0; k < kActuators; ++k)
        if (s.set[k])
            out += std::to_string(k + 1) + " " + std::to_string(s.lo[k]) + " " +
                   std::to_string(s.hi[k]) + "\n";
    return out;
}

bool DecodeSampleLimits(const std::string& text, SampleLimits* s, std::string* why) {
    SampleLimits read;
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        std::istringstream words(line);
        std::vector<std::string> w;
        for (std::string word; words >> word;)
            w.push_back(word);
        // A line is skipped when it has no words or its first word starts with "#", so an indented
        // comment is skipped too.
        if (w.empty() || w[0][0] == '#')
            continue;
        int axis = 0;
        int lo = 0;
        int hi = 0;
        if (w.size() != 3 || !ParseInt(w[0], 1, kActuators, &axis) ||
            !ParseInt(w[1], INT_MIN, INT_MAX, &lo) || !ParseInt(w[2], INT_MIN, INT_MAX, &hi) ||
            lo > hi) {
            *why = std::to_string(number) + ": not \"N LOW HIGH\" (actuator 1 ... 4, LOW <= HIGH "
                                            "in steps)";
            return false;
        }
        // A second line for the same actuator is refused instead of overriding the first.
        if (read.set[axis - 1]) {
            *why = std::to_string(number) + ": actuator #" + std::to_string(axis) +
                   " has limits already";
            return false;
        }
        read.set[axis - 1] = true;
        read.lo[axis - 1] = lo;
        read.hi[axis - 1] = hi;
    }
    *s = read;
    // Reaching here means every line passed; only then was *s replaced, and actuators no line
    // named are unset in it.
    return true;
}

} // namespace steprig
