// A check of the simulator's state file (key=value lines) against the values
// a test expects of some of its keys, so that one assertion reports every
// key that differs.
#pragma once

#include <map>
#include <string>

namespace steprig::test {

using SimStateValues = std::map<std::string, std::string>;

// One line "key: got X, expected Y" for each expected key whose value
// differs ("(none)" for a missing key); empty when all match.
std::string StateMismatches(const SimStateValues& state, const SimStateValues& expected);

} // namespace steprig::test
