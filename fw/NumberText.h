// The number formats of the data exchange: what a numeric field must hold to
// be taken, and how a value is written into it.
#pragma once

#include <optional>
#include <string>

namespace steprig {

// An optional sign and decimal digits, with white space around; nothing else,
// and within the int range.
std::optional<int> ParseIntField(const std::string& text);
// A finite decimal floating-point number, with white space around.
std::optional<double> ParseDoubleField(const std::string& text);

std::string FormatIntField(int value);
// 15 significant digits, "%.15g".
std::string FormatDoubleField(double value);

} // namespace steprig
