// Number fields of "config.txt", read by the C atoi/atof rules (leading white
// space skipped, stop at the first character that does not fit, no digits
// read as 0) but with the range checked, so that an oversized value is
// reported instead of wrapping.
#pragma once

#include <string>

namespace steprig {

// False when the value lies beyond the 32-bit int range.
bool ReadIntField(const std::string& text, int& value);

// The value held to lo ... hi; one beyond any integer range is held at the
// end its sign points to.
int ReadClampedIntField(const std::string& text, int lo, int hi);

// False when the value is not finite (inf, nan, or too large for a double).
bool ReadDoubleField(const std::string& text, double& value);

} // namespace steprig
