#include "script/Numbers.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace steprig {

namespace {

// strtol and strtod skip leading white space; a word must not have any.
bool StartsLikeNumber(const std::string& word) {
    return !word.empty() && !std::isspace(static_cast<unsigned char>(word[0]));
}

} // namespace

bool ParseIntWord(const std::string& word, long long lo, long long hi, long long* value) {
    if (!StartsLikeNumber(word))
        return false;
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(word.c_str(), &end, 10);
    if (errno == ERANGE || end != word.c_str() + word.size() || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

bool ParseRealWord(const std::string& word, double* value) {
    if (!StartsLikeNumber(word))
        return false;
    // Hexadecimal, "inf" and "nan" are not amounts anyone types.
    for (const char c : word)
        if (!std::isdigit(static_cast<unsigned char>(c)) && c != '.' && c != '-' && c != '+' &&
            c != 'e' && c != 'E')
            return false;
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (errno == ERANGE || end != word.c_str() + word.size() || !std::isfinite(v))
        return false;
    *value = v;
    return true;
}

} // namespace steprig
