/*
 * Checks the config reader on tagged lines of the form N.pos: followed by a quoted name, two range
 * ends, a quoted unit, a step count, a home step and a backlash, separated by semicolons.
 * ParseConfigText reads a string, ParseConfig an open FILE and ReadConfigFile a path. Each gives a
 * count of accepted entries, the entries in tag order, and a list of refused lines with line
 * number, tag and reason. Every ConfigLines case runs once from the string and once through a
 * temporary file, under the same ExpectResult checks.
 */
#include "model/ConfigFile.h"

#include "TempFolder.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace steprig {
namespace {

const std::string kExample = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20";
// Field order here is name, unit, min, max, steps, home, backlash, while in the line the unit
// comes after the range ends.
const ConfigEntry kExampleEntry{"X stage", "mm", -25, 25, 50000, 0, 20};

// A copy of the example entry for cases whose line differs only in home or backlash, such as a
// backlash held at 100.
ConfigEntry Example(int home, int backlash) {
    ConfigEntry e = kExampleEntry;
    e.home = home;
    e.backlash = backlash;
    return e;
}

// Where a line was refused and for which tag; the reason text is only checked to be non-empty.
struct Refused {
    int line, tag;
};

struct ConfigCase {
    const char* label;
    std::string text;
    int count;
    ConfigEntry first; // checked when count > 0
    std::vector<Refused> refused;
};

std::ostream& operator<<(std::ostream& os, const ConfigCase& c) {
    return os << c.label;
}

// The text goes through a real file as well, so both readers are held to the
// same pieces.
ConfigFile ParseThroughFile(const std::string& text) {
    std::FILE* f = std::tmpfile();
    std::fwrite(text.data(), 1, text.size(), f);
    // The write leaves the position at the end, so without the rewind ParseConfig would find no
    // bytes.
    std::rewind(f);
    ConfigFile cfg = ParseConfig(f);
    // ParseConfig gets the FILE, and this helper closes it once parsing returns.
    std::fclose(f);
    return cfg;
}

void ExpectEntry(const ConfigEntry& got, const ConfigEntry& want) {
    EXPECT_EQ(got.name, want.name);
    EXPECT_EQ(got.unit, want.unit);
    EXPECT_DOUBLE_EQ(got.min, want.min);
    EXPECT_DOUBLE_EQ(got.max, want.max);
    EXPECT_EQ(got.steps, want.steps);
    EXPECT_EQ(got.home, want.home);
    EXPECT_EQ(got.backlash, want.backlash);
}

void ExpectResult(const ConfigFile& cfg, const ConfigCase& c) {
    // ASSERT ends the test before entries[0] is read if the count differs. The size assert below
    // likewise keeps the loop inside both refusal lists.
    ASSERT_EQ(cfg.count, c.count);
    if (c.count > 0)
        ExpectEntry(cfg.entries[0], c.first);
    ASSERT_EQ(cfg.refused.size(), c.refused.size());
    for (size_t j = 0; j < c.refused.size(); ++j) {
        EXPECT_EQ(cfg.refused[j].line, c.refused[j].line) << j;
        EXPECT_EQ(cfg.refused[j].tag, c.refused[j].tag) << j;
        EXPECT_FALSE(cfg.refused[j].reason.empty()) << j;
    }
}

class ConfigLines : public testing::TestWithParam<ConfigCase> {};

TEST_P(ConfigLines, FromText) {
    ExpectResult(ParseConfigText(GetParam().text), GetParam());
}

TEST_P(ConfigLines, FromFile) {
    ExpectResult(ParseThroughFile(GetParam().text), GetParam());
}

// Builds one tagged line with its line end: Line(2, "x") gives "2.pos:x\n".
std::string Line(int tag, const std::string& rest) {
    return std::to_string(tag) + ".pos:" + rest + "\n";
}

// Longer than the 249-character pieces the reader takes, so a name this long cannot fit in one
// piece.
const std::string kLong(300, 'A');

// ASCII text as UTF-16 with its byte-order mark, as Notepad saves it.
std::string Utf16(const std::string& ascii, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // Each ASCII byte becomes a pair with a zero high byte: 'A' is 41 00 little-endian and 00
        // 41 big-endian. The input must be ASCII for this to be UTF-16.
        bytes += bigEndian ? '\0' : c;
        bytes += bigEndian ? c : '\0';
    }
    return bytes;
}

// The second entry, tag 2 with backlash -5, shows that reading went on past the first CR LF.
const std::string kTwoLines = kExample + "\r\n" + "2.pos:\"Y\";0;1;\"\";10;0;-5\r\n";

// Backlash is held to -100 ... 100 by its sign, even past any integer type. Numbers read like atoi
// and strtod: leading white space is skipped and reading stops at the first character that doesn't
// fit, so "-25mm" is -25, "50000.9" is 50000, an empty field is 0 and "+20abc" is 20. 249 '#' form
// one piece, and the rest is read as its own line. A NUL ends the line. A tag 2 line before tag 1,
// or a tag 3 without tag 2, is not counted.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ConfigLines,
    testing::Values(
        ConfigCase{"example", kExample + "\n", 1, kExampleEntry, {}},
        ConfigCase{"no line end", kExample, 1, kExampleEntry, {}},
        ConfigCase{"CRLF", kTwoLines, 2, kExampleEntry, {}},
        ConfigCase{"UTF-8 mark", "\xEF\xBB\xBF" + kTwoLines, 2, kExampleEntry, {}},
        ConfigCase{"UTF-16 LE", Utf16(kTwoLines, false), 2, kExampleEntry, {}},
        ConfigCase{"UTF-16 BE", Utf16(kTwoLines, true), 2, kExampleEntry, {}},
        ConfigCase{"backlash 250",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;250"),
                   1,
                   Example(0, 100),
                   {}},
        ConfigCase{"backlash -1000",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;-1000"),
                   1,
                   Example(0, -100),
                   {}},
        // Beyond the int range, too, the sign tells which end it is held at.
        ConfigCase{"backlash beyond 32 bits",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;3000000000"),
                   1,
                   Example(0, 100),
                   {}},
        ConfigCase{"backlash below 32 bits",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;-2147483649"),
                   1,
                   Example(0, -100),
                   {}},
        ConfigCase{"backlash beyond 64 bits",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;99999999999999999999999"),
                   1,
                   Example(0, 100),
                   {}},
        ConfigCase{"backlash below 64 bits",
                   Line(1, "\"X stage\";-25;25;\"mm\";50000;0;-99999999999999999999999"),
                   1,
                   Example(0, -100),
                   {}},
        ConfigCase{
            "home 500", Line(1, "\"X stage\";-25;25;\"mm\";50000;500;20"), 1, Example(500, 20), {}},
        ConfigCase{
            "comment and empty line first", "# stages\n\n" + kExample + "\n", 1, kExampleEntry, {}},
        ConfigCase{"white space around numbers",
                   Line(1, "\"X stage\";  -25 ;\t25 ;\"mm\"; 50000 ; 0 ; 20 "),
                   1,
                   kExampleEntry,
                   {}},
        ConfigCase{"atoi rules: stop at a non-digit, no digits read 0",
                   Line(1, "\"X stage\";-25mm;25.0x;\"mm\";50000.9;;+20abc"),
                   1,
                   Example(0, 20),
                   {}},
        ConfigCase{"semicolons in name and unit",
                   Line(1, "\"A;B\";-1;1;\"u;v\";10;0;0"),
                   1,
                   ConfigEntry{"A;B", "u;v", -1, 1, 10, 0, 0},
                   {}},
        ConfigCase{"32-bit ends",
                   Line(1, "\"N\";0;1;\"\";2147483647;-2147483648;0"),
                   1,
                   ConfigEntry{"N", "", 0, 1, 2147483647, -2147483648, 0},
                   {}},
        ConfigCase{"tag 1 after tag 2 is the first entry",
                   Line(2, "\"Y\";0;1;\"\";10;0;0") + kExample,
                   1,
                   kExampleEntry,
                   {}},
        ConfigCase{"only tags 1 and 3",
                   kExample + "\n" + Line(3, "\"Z\";0;1;\"\";10;0;0"),
                   1,
                   kExampleEntry,
                   {}},
        ConfigCase{"a piece after 249 characters is a line of its own",
                   std::string(249, '#') + kExample + "\n",
                   1,
                   kExampleEntry,
                   {}},
        ConfigCase{"text after a NUL is not read",
                   kExample + std::string("\0;9;9", 5) + "\n",
                   1,
                   kExampleEntry,
                   {}},
        ConfigCase{"missing file content", "", 0, {}, {}}));

INSTANTIATE_TEST_SUITE_P(
    Refused, ConfigLines,
    testing::Values(
        ConfigCase{"equal range ends", Line(1, "\"X\";5;5;\"mm\";100;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{"step count 0", Line(1, "\"X\";0;5;\"mm\";0;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{
            "step count without digits", Line(1, "\"X\";0;5;\"mm\";many;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{"infinite range end", Line(1, "\"X\";-inf;5;\"mm\";10;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{"NaN range end", Line(1, "\"X\";0;nan;\"mm\";10;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{
            "range end beyond double", Line(1, "\"X\";0;1e999;\"mm\";10;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{"range wider than a double",
                   Line(1, "\"X\";-1e308;1e308;\"\";10;0;0"),
                   0,
                   {},
                   {{1, 1}}},
        ConfigCase{
            "steps beyond 32 bits", Line(1, "\"X\";0;5;\"mm\";3000000000;0;0"), 0, {}, {{1, 1}}},
        ConfigCase{
            "home beyond 32 bits", Line(1, "\"X\";0;5;\"mm\";10;-2147483649;0"), 0, {}, {{1, 1}}},
        ConfigCase{"a semicolon short", Line(1, "\"X\";-25;25;\"mm\";50000;0"), 0, {}, {{1, 1}}},
        ConfigCase{"unquoted name", Line(1, "X stage;-25;25;\"mm\";50000;0;20"), 0, {}, {{1, 1}}},
        ConfigCase{"unquoted unit", Line(1, "\"X\";-25;25;mm;50000;0;20"), 0, {}, {{1, 1}}},
        ConfigCase{"no quotes at all", Line(1, ";;;;;;"), 0, {}, {{1, 1}}},
        ConfigCase{"tag alone", Line(1, ""), 0, {}, {{1, 1}}},
        ConfigCase{"tag alone at the end", "1.pos:", 0, {}, {{1, 1}}},
        ConfigCase{"a long tagged line is cut before its fields",
                   Line(1, "\"" + kLong + "\";-25;25;\"mm\";50000;0;20"),
                   0,
                   {},
                   {{1, 1}}},
        ConfigCase{"a later line with the same tag supplies the entry",
                   "# first try\n" + Line(1, "\"X\";5;5;\"mm\";100;0;0") + kExample,
                   1,
                   kExampleEntry,
                   {{2, 1}}},
        ConfigCase{"lines count in pieces",
                   kExample + std::string(249 - kExample.size(), ' ') + "\n" +
                       Line(2, "\"Y\";1;1;\"\";10;0;0"),
                   1,
                   kExampleEntry,
                   {{3, 2}}},
        ConfigCase{"each refusal is kept",
                   kExample + "\n" + Line(2, "\"Y\";1;1;\"\";10;0;0") +
                       Line(2, "\"Y\";0;1;\"\";0;0;0") + Line(3, "\"Z\";0;1;\"\";10;0;0"),
                   1,
                   kExampleEntry,
                   {{2, 2}, {3, 2}}}));

// Four accepted tags fill the entries. The fifth line, tag 1 again, does not replace the first
// entry. The tag 5 line has equal range ends and a step count of 0, yet it adds no refusal.
TEST(ConfigFile, FiveEntriesReadFour) {
    std::string text;
    for (int k = 1; k <= 5; ++k)
        text += Line(k <= 4 ? k : 1,
                     "\"n" + std::to_string(k) + "\";0;1;\"\";" + std::to_string(10 * k) + ";0;0");
    text += Line(5, "\"bad\";1;1;\"\";0;0;0");
    ConfigFile cfg = ParseConfigText(text);
    ASSERT_EQ(cfg.count, 4);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(cfg.entries[k].name, "n" + std::to_string(k + 1));
        EXPECT_EQ(cfg.entries[k].steps, 10 * (k + 1));
    }
    EXPECT_TRUE(cfg.refused.empty());
}

// A path that cannot be opened yields an empty result with no refusal, so DescribeRefusals gives
// an empty string for it.
TEST(ConfigFile, MissingFileIsSilent) {
    ConfigFile cfg = ReadConfigFile("/nonexistent/steprig/config.txt");
    EXPECT_EQ(cfg.count, 0);
    EXPECT_TRUE(cfg.refused.empty());
}

TEST(ConfigFile, ReadsAndClosesTheNamedFile) {
    test::TempFolder dir;
    const std::string path = dir.Path("config.txt");
    test::WriteBytes(path, kExample + "\n");
    ConfigFile cfg = ReadConfigFile(path.c_str());
    ASSERT_EQ(cfg.count, 1);
    ExpectEntry(cfg.entries[0], kExampleEntry);
}

// Read from disk as bytes: the Cyrillic К is 0x1A 0x04 in UTF-16 LE, and a
// text-mode read on Windows would end the file at its 0x1A.
TEST(ConfigFile, ReadsAUtf16FileWholly) {
    test::TempFolder dir;
    const std::string path = dir.Path("config.txt");
    const std::string line = "1.pos:\"? stage\";-25;25;\"mm\";50000;0;20\r\n";
    std::string bytes = Utf16(line + "2.pos:\"Y\";0;1;\"\";10;0;-5\r\n", false);
    // Offset 2 skips the mark, and character 7 of the line, the '?', takes bytes 16 and 17. 1A 04
    // little-endian is U+041A.
    bytes[2 + 2 * 7] = '\x1A'; // the "?" becomes U+041A
    bytes[3 + 2 * 7] = '\x04';
    test::WriteBytes(path, bytes);
    ConfigFile cfg = ReadConfigFile(path.c_str());
    ASSERT_EQ(cfg.count, 2);
    // The name comes back as UTF-8, where U+041A is the two bytes D0 9A.
    EXPECT_EQ(cfg.entries[0].name, "\xD0\x9A stage");
    // This field lies after the 0x1A byte, so reading it shows the file was read to its end.
    EXPECT_EQ(cfg.entries[1].backlash, -5);
}

} // namespace
} // namespace steprig

#ifdef STEPRIG_EXAMPLE_CONFIG
namespace steprig {
namespace {

// The example shipped with the Windows program, with the CR LF line ends it
// is shipped with: every actuator configured, nothing refused.
TEST(ConfigFile, ShippedExampleConfiguresFourActuators) {
    // Opened in binary so the bytes arrive as stored. Each LF is then written as CR LF before
    // parsing.
    std::FILE* f = std::fopen(STEPRIG_EXAMPLE_CONFIG, "rb");
    ASSERT_NE(f, nullptr) << STEPRIG_EXAMPLE_CONFIG;
    std::string text;
    for (int c; (c = std::fgetc(f)) != EOF;)
        text += c == '\n' ? std::string("\r\n") : std::string(1, static_cast<char>(c));
    std::fclose(f);
    const ConfigFile cfg = ParseConfigText(text);
    ASSERT_EQ(cfg.count, 4);
    EXPECT_TRUE(cfg.refused.empty()) << DescribeRefusals(cfg);
    EXPECT_EQ(cfg.entries[0].name, "X stage");
    EXPECT_EQ(cfg.entries[3].unit, "deg");
    // Beyond being accepted, each entry must have its lower end below its upper end and at least
    // one step.
    for (const ConfigEntry& e : cfg.entries) {
        EXPECT_LT(e.min, e.max) << e.name;
        EXPECT_GT(e.steps, 0) << e.name;
    }
}

} // namespace
} // namespace steprig
#endif
