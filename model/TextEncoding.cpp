/*
 * Normalises a file's bytes to UTF-8: a UTF-8 mark is cut off, a UTF-16 mark in either byte order
 * selects conversion of the code units after it, and any other start passes through unchanged.
 * Conversion reads the units two bytes at a time, joins surrogate pairs into one code point and
 * writes each point as one to four UTF-8 bytes.
 */
#include "model/TextEncoding.h"

namespace steprig {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool StartsWith(const std::string& bytes, const char* mark, size_t n) {
    return bytes.size() >= n && bytes.compare(0, n, mark, n) == 0;
}

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The code units after the two-byte mark, surrogate pairs joined.
std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    // Integer division drops an odd last byte; a file that is only the two-byte mark has 0 units
    // and converts to an empty string.
    const size_t units = (bytes.size() - 2) / 2;
    auto unit = [&](size_t i) -> char32_t {
        const auto a = static_cast<unsigned char>(bytes[2 + 2 * i]);
        const auto b = static_cast<unsigned char>(bytes[3 + 2 * i]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        const char32_t u = unit(i);
        // A high surrogate takes the next unit only when that unit is a low surrogate; otherwise
        // each is replaced on its own below.
        if (u >= 0xD800 && u < 0xDC00 && i + 1 < units) {
            const char32_t low = unit(i + 1);
            if (low >= 0xDC00 && low < 0xE000) {
                // For example 0xD83D then 0xDE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
                AppendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, u >= 0xD800 && u < 0xE000 ? kReplacement : u);
    }
    return out;
}

} // namespace

std::string TextAsUtf8(const std::string& bytes) {
    if (StartsWith(bytes, "\xEF\xBB\xBF", 3))
        return bytes.substr(3);
    if (StartsWith(bytes, "\xFF\xFE", 2))
        return Utf16ToUtf8(bytes, false);
    if (StartsWith(bytes, "\xFE\xFF", 2))
        return Utf16ToUtf8(bytes, true);
    return bytes;
}

} // namespace steprig
