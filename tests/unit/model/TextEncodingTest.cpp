/*
 * Checks that TextAsUtf8 turns a file's bytes into UTF-8 text, going by the mark at the start.
 * Bytes without a mark pass through unchanged, and so do bytes that are not valid UTF-8. One
 * leading UTF-8 mark is dropped, while the same bytes later in the text are kept. A UTF-16 mark in
 * either byte order makes the rest be converted to UTF-8. Each EncodingCase pairs the input bytes
 * with the text expected back, and one parameterized test runs them all.
 */
#include "model/TextEncoding.h"

#include <gtest/gtest.h>

#include <string>

namespace steprig {
namespace {

struct EncodingCase {
    const char* label;
    std::string bytes;
    std::string text;
};

// Lets gtest name a failing case by its label instead of printing its raw bytes.
std::ostream& operator<<(std::ostream& os, const EncodingCase& c) {
    return os << c.label;
}

class Encodings : public testing::TestWithParam<EncodingCase> {};

TEST_P(Encodings, ReadAsUtf8) {
    EXPECT_EQ(TextAsUtf8(GetParam().bytes), GetParam().text);
}

using namespace std::string_literals;

// The s suffix keeps embedded NUL bytes in the std::string; a plain literal would end at the first
// one. Literals are split after a hex escape because following characters such as 1 would
// otherwise extend it. Only the first of two UTF-8 marks is removed. A UTF-16 NUL stays in the
// output. A trailing odd byte is dropped. Each unpaired surrogate becomes the same three-byte
// sequence.
INSTANTIATE_TEST_SUITE_P(
    Marks, Encodings,
    testing::Values(EncodingCase{"no mark", "1.pos:\xC2\xB5m\n", "1.pos:\xC2\xB5m\n"},
                    EncodingCase{"Latin-1 without a mark", "\xB5m", "\xB5m"},
                    EncodingCase{"UTF-8 mark",
                                 "\xEF\xBB\xBF"
                                 "1.pos",
                                 "1.pos"},
                    EncodingCase{"UTF-8 mark only at the start", "a\xEF\xBB\xBF", "a\xEF\xBB\xBF"},
                    EncodingCase{"UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBFx", "\xEF\xBB\xBFx"},
                    EncodingCase{"UTF-16 LE",
                                 "\xFF\xFE"
                                 "1\0.\0\r\0\n\0"s,
                                 "1.\r\n"},
                    EncodingCase{"UTF-16 BE",
                                 "\xFE\xFF"
                                 "\0"
                                 "1\0.\0\n"s,
                                 "1.\n"},
                    EncodingCase{"UTF-16 two- and three-byte characters",
                                 "\xFF\xFE\xB5\0\x1A\x04\xAC\x20"s, "\xC2\xB5\xD0\x9A\xE2\x82\xAC"},
                    EncodingCase{"UTF-16 surrogate pair", "\xFE\xFF\xD8\x3D\xDE\x00"s,
                                 "\xF0\x9F\x98\x80"},
                    EncodingCase{"UTF-16 unpaired surrogates",
                                 "\xFF\xFE\x00\xDC"
                                 "a\0\x3D\xD8"s,
                                 "\xEF\xBF\xBD"
                                 "a\xEF\xBF\xBD"},
                    EncodingCase{"UTF-16 NUL stays",
                                 "\xFF\xFE"
                                 "a\0\0\0b\0"s,
                                 "a\0b"s},
                    EncodingCase{"UTF-16 odd last byte",
                                 "\xFF\xFE"
                                 "a\0b"s,
                                 "a"},
                    EncodingCase{"UTF-16 mark alone", "\xFF\xFE", ""},
                    EncodingCase{"empty", "", ""}));

} // namespace
} // namespace steprig
