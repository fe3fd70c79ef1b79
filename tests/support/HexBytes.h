// Byte strings written and shown as hex, for readable protocol checks.
#pragma once

#include <string>
#include <vector>

namespace steprig::test {

// "40 6D 40 44" -> {0x40, 0x6D, 0x40, 0x44}.
std::vector<unsigned char> Bytes(const std::string& hex);
// The other way round, for readable failures.
std::string Hex(const std::vector<unsigned char>& bytes);

} // namespace steprig::test
