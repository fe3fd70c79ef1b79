/*
 * Checks the position file's save and read against fixed byte texts. The save tests write through
 * WritePositionFile into a TempFolder, then compare the file's bytes and the folder's listing, so
 * a save must leave exactly the target and nothing beside it. The read tests feed texts to
 * ParsePositions from a table of cases and check how many lines it counted and which of four
 * targets it filled. ReadPositionFile is then checked against a real file and against paths it
 * cannot open.
 */
#include "motion/PositionFile.h"

#include "FailingSave.h"
#include "PositionExample.h"
#include "TempFolder.h"

#include <climits>
#include <filesystem>
#include <gtest/gtest.h>

namespace steprig::test {
namespace {

TEST(PositionFileSave, WritesExactBytesAndNoStrayFiles) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok);
    EXPECT_EQ(ReadBytes(path), kExampleBytes);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pos.txt"});

    // The widest int values must be printed in full, each on its own CRLF-ended line.
    const int extremes[kActuators] = {INT_MIN, INT_MAX, -1, 7};
    ASSERT_EQ(WritePositionFile(path, extremes), SaveStatus::Ok);
    EXPECT_EQ(ReadBytes(path), "-2147483648\r\n2147483647\r\n-1\r\n7\r\n");
}

TEST(PositionFileSave, CannotCreate) {
    TempFolder dir;
    EXPECT_EQ(WritePositionFile(dir.Path("missing/pos.txt"), kExample), SaveStatus::CantCreate);
    // Path("") names the folder itself with a trailing slash, so a save there has no file to
    // create.
    EXPECT_EQ(WritePositionFile(dir.Path(""), kExample), SaveStatus::CantCreate);
    EXPECT_EQ(WritePositionFile("", kExample), SaveStatus::CantCreate);
    EXPECT_TRUE(dir.Entries().empty());
}

TEST(PositionFileSave, WriteFailureKeepsOldFileAndRemovesTemporary) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    const std::string old = "1\r\n2\r\n3\r\n4\r\n";
    WriteBytes(path, old);
    SaveStatus status;
    {
        // While `failing` exists, the save to `path` fails while writing, as the CantWrite status
        // shows; the inner block ends it before the checks.
        FailingSave failing(path);
        status = WritePositionFile(path, kExample);
    }
    EXPECT_EQ(status, SaveStatus::CantWrite);
    EXPECT_EQ(ReadBytes(path), old);
    // The listing proves that no temporary file outlived the failed save.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pos.txt"});
}

// Every name of a file with several hard links shows the new contents.
TEST(PositionFileSave, HardLinksStayOneFile) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    const std::string other = dir.Path("other.txt");
    WriteBytes(path, "old");
    std::filesystem::create_hard_link(std::filesystem::u8path(path),
                                      std::filesystem::u8path(other));
    ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok);
    EXPECT_EQ(ReadBytes(path), kExampleBytes);
    // A save that put a new file under the name would leave `other` holding "old"; both names must
    // show the new bytes.
    EXPECT_EQ(ReadBytes(other), kExampleBytes);
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"other.txt", "pos.txt"}));
}

// Names are UTF-8 inside the program on every platform.
TEST(PositionFileSave, NonAsciiNameSavesAndReadsBack) {
    TempFolder dir;
    const std::string path = dir.Path("Position \xC3\xA4 \xE2\x82\xAC.txt");
    ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"Position \xC3\xA4 \xE2\x82\xAC.txt"});
    int targets[kActuators] = {};
    int lines = 0;
    ASSERT_TRUE(ReadPositionFile(path, targets, &lines));
    // The file holds four lines, and the last one's number reads back, so the non-ASCII name
    // reached the same file.
    EXPECT_EQ(lines, 4);
    EXPECT_EQ(targets[3], 20000);
}

// ---- Reading ----------------------------------------------------------------

struct ParseCase {
    const char* name;
    std::string text;
    int lines;
    // The expected values after parsing, starting from {-1, -2, -3, -4} in the test.
    int targets[kActuators];
};

// Makes gtest print a failing case as its name rather than as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class ParsePositionsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParsePositionsTest, ReadsLeadingIntegers) {
    const ParseCase& c = GetParam();
    int targets[kActuators] = {-1, -2, -3, -4}; // unread lines keep these
    // ParsePositions returns the count of lines it read and fills only that many targets.
    EXPECT_EQ(ParsePositions(c.text, targets), c.lines);
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(targets[i], c.targets[i]) << "line " << i + 1;
}

// 300 characters is more than one read takes, so this line is read twice: 249 sevens, then 51,
// each clamped to INT_MAX, and "9" becomes the third read.
const std::string kLong(300, '7');

// Each case's name becomes its test name, so names must be unique identifiers.
INSTANTIATE_TEST_SUITE_P(
    Table, ParsePositionsTest,
    ::testing::Values(ParseCase{"crlf", "120\r\n0\r\n-35\r\n20000\r\n", 4, {120, 0, -35, 20000}},
                      ParseCase{"lf", "120\n0\n-35\n20000\n", 4, {120, 0, -35, 20000}},
                      ParseCase{"noFinalLineEnd", "1\n2\n3\n4", 4, {1, 2, 3, 4}},
                      ParseCase{
                          "junkAfterNumber", "12abc\n  +7 mm\n\t-3.9\nx5\n", 4, {12, 7, -3, 0}},
                      ParseCase{"fewerLines", "10\r\n20\r\n", 2, {10, 20, -3, -4}},
                      ParseCase{"empty", "", 0, {-1, -2, -3, -4}},
                      ParseCase{"blankLines", "\n\n5\n", 3, {0, 0, 5, -4}},
                      ParseCase{"extraLinesIgnored", "1\n2\n3\n4\n5\n", 4, {1, 2, 3, 4}},
                      ParseCase{"hugeNumbers",
                                "2147483648\n-2147483649\n99999999999999999999999\n-2147483648\n",
                                4,
                                {INT_MAX, INT_MIN, INT_MAX, INT_MIN}},
                      ParseCase{"signOnly", "-\n+\n- 5\n--5\n", 4, {0, 0, 0, 0}},
                      ParseCase{"nulStopsNumber",
                                std::string("12\0"
                                            "34\n5\n",
                                            8),
                                2,
                                {12, 5, -3, -4}},
                      // A read takes at most 249 characters; the rest of the line is the next read.
                      ParseCase{"longLineSplits", kLong + "\n9\n", 3, {INT_MAX, INT_MAX, 9, -4}}),
    [](const ::testing::TestParamInfo<ParseCase>& info) { return info.param.name; });

TEST(PositionFileRead, FileMatchesText) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    // The last line has no line end, and "-6 junk" keeps only its leading integer.
    WriteBytes(path, "5\r\n-6 junk\r\n7");
    int targets[kActuators] = {0, 0, 0, 99};
    int lines = -1;
    ASSERT_TRUE(ReadPositionFile(path, targets, &lines));
    EXPECT_EQ(lines, 3);
    EXPECT_EQ(targets[0], 5);
    EXPECT_EQ(targets[1], -6);
    EXPECT_EQ(targets[2], 7);
    // Only three lines were read, so the fourth target keeps its 99.
    EXPECT_EQ(targets[3], 99);
}

TEST(PositionFileRead, MissingOrUnreadableFileFails) {
    TempFolder dir;
    int targets[kActuators] = {1, 2, 3, 4};
    int lines = -1;
    EXPECT_FALSE(ReadPositionFile(dir.Path("none.txt"), targets, &lines));
    // A failed open still sets the line count to 0.
    EXPECT_EQ(lines, 0);
    EXPECT_FALSE(ReadPositionFile(dir.Path(""), targets, &lines)); // a folder
    // A failed read leaves the targets untouched.
    EXPECT_EQ(targets[0], 1);
}

} // namespace
} // namespace steprig::test
