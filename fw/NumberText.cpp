/*
 * Reads and writes the text of numeric dialog fields. Parsing skips white space and checks the
 * leading characters by hand before calling strtoll or strtod. It rejects trailing text, overflow
 * and non-finite values.
 */
#include "fw/NumberText.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace steprig {

namespace {

bool OnlySpaceFrom(const char* p) {
    while (*p && std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    return *p == '\0';
}

} // namespace

std::optional<int> ParseIntField(const std::string& text) {
    const char* begin = text.c_str();
    const char* p = begin;
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    const char* sign = p;
    if (*p == '+' || *p == '-')
        ++p;
    // A digit must follow the optional sign, so "+ 5", "-" and an empty field are refused.
    if (!std::isdigit(static_cast<unsigned char>(*p)))
        return std::nullopt;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(sign, &end, 10);
    // Reading as long long catches values beyond int: "3000000000" exceeds INT_MAX and is refused,
    // and "12abc" fails on its trailing text.
    if (errno == ERANGE || v < INT_MIN || v > INT_MAX || !OnlySpaceFrom(end))
        return std::nullopt;
    return static_cast<int>(v);
}

std::optional<double> ParseDoubleField(const std::string& text) {
    const char* p = text.c_str();
    while (std::isspace(static_cast<unsigned char>(*p)))
        ++p;
    // Only decimal numbers: no "inf", "nan" or hexadecimal forms.
    const char* q = (*p == '+' || *p == '-') ? p + 1 : p;
    if (!std::isdigit(static_cast<unsigned char>(*q)) && *q != '.')
        return std::nullopt;
    // Without this check, strtod would read "0x1p3" as a hexadecimal 8.
    if (q[0] == '0' && (q[1] == 'x' || q[1] == 'X'))
        return std::nullopt;
    char* end = nullptr;
    const double v = std::strtod(p, &end);
    // strtod turns an overflow such as "1e999" into infinity, which isfinite refuses.
    if (end == p || !OnlySpaceFrom(end) || !std::isfinite(v))
        return std::nullopt;
    return v;
}

std::string FormatIntField(int value) {
    return std::to_string(value);
}

std::string FormatDoubleField(double value) {
    char buffer[64];
    // With 15 significant digits, 0.1 writes as "0.1" rather than 0.10000000000000001.
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

} // namespace steprig
