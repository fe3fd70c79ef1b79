// A terminal left as an interactive program leaves it: canonical lines,
// echo, signals, software flow control, CR and case translation both ways.
#pragma once

#include <string>

namespace steprig::test {

// Sets those flags on the terminal at `device` and closes it again; the
// settings stay with the terminal. False when it cannot be opened or set.
bool SpoilLine(const std::string& device);

} // namespace steprig::test
