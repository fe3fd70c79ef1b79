/*
 * Converts between byte vectors and space-separated two-digit hex text.
 */
#include "HexBytes.h"

#include <cstdio>
#include <sstream>

namespace steprig::test {

std::vector<unsigned char> Bytes(const std::string& hex) {
    std::istringstream in(hex);
    std::vector<unsigned char> out;
    std::string word;
    // Each whitespace-separated word is parsed in base 16 and cut to one byte, so "1FF" gives
    // 0xFF; a word with no hex digits makes stoul throw.
    while (in >> word)
        out.push_back(static_cast<unsigned char>(std::stoul(word, nullptr, 16)));
    return out;
}

std::string Hex(const std::vector<unsigned char>& bytes) {
    std::string out;
    char buf[4];
    for (const unsigned char b : bytes) {
        // buf holds two digits and the terminator, and a space goes only between bytes, so {0x40,
        // 0x6D} gives "40 6D".
        std::snprintf(buf, sizeof buf, "%02X", b);
        if (!out.empty())
            out += ' ';
        out += buf;
    }
    return out;
}

} // namespace steprig::test
