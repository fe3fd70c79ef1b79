// Strict number words for the command line: the whole word is the number,
// within its range, or it is refused.
#pragma once

#include <string>

namespace steprig {

// A decimal integer with an optional sign, nothing before or after it.
bool ParseIntWord(const std::string& word, long long lo, long long hi, long long* value);
// A finite decimal number, nothing before or after it.
bool ParseRealWord(const std::string& word, double* value);

} // namespace steprig
