// The Windows side of the save: both separators, and the read-only mark.
#include "motion/PositionFile.h"

#include "PositionExample.h"
#include "TempFolder.h"

#include <gtest/gtest.h>
#include <windows.h>

namespace steprig::test {
namespace {

std::string WithBackslashes(std::string path) {
    for (char& c : path)
        if (c == '/')
            c = '\\';
    return path;
}

std::wstring Wide(const std::string& ascii) {
    return std::wstring(ascii.begin(), ascii.end());
}

// The temporary file goes beside the target whichever separator names it.
TEST(PositionFileSaveWin32, BothSeparatorsNameTheFolder) {
    TempFolder dir;
    const std::string paths[] = {WithBackslashes(dir.Path("a.txt")),
                                 WithBackslashes(dir.Root()) + "/b.txt", dir.Root() + "\\c.txt"};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok);
        ASSERT_EQ(WritePositionFile(path, kExample), SaveStatus::Ok); // over the old one
        EXPECT_EQ(ReadBytes(path), kExampleBytes);
    }
    EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt"}));
}

TEST(PositionFileSaveWin32, ReadOnlyFileIsNotReplaced) {
    TempFolder dir;
    const std::string path = dir.Path("pos.txt");
    WriteBytes(path, "old");
    ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(WritePositionFile(path, kExample), SaveStatus::CantCreate);
    EXPECT_EQ(ReadBytes(path), "old");
    SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pos.txt"});
}

} // namespace
} // namespace steprig::test
