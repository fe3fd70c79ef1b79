#include "model/ConfigNumbers.h"

#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace steprig {

bool ReadIntField(const std::string& text, int& value) {
    // strtol skips white space and stops like atoi, and tells about overflow.
    errno = 0;
    long v = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || v > INT_MAX || v < INT_MIN)
        return false;
    value = static_cast<int>(v);
    return true;
}

int ReadClampedIntField(const std::string& text, int lo, int hi) {
    // On overflow strtoll gives the end of its range with the value's sign.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v < lo)
        return lo;
    if (v > hi)
        return hi;
    return static_cast<int>(v);
}

bool ReadDoubleField(const std::string& text, double& value) {
    value = std::strtod(text.c_str(), nullptr);
    return std::isfinite(value);
}

} // namespace steprig
