// The Windows side of the save: both separators, the read-only mark, and a
// target that another program holds for a while.
#include "motion/PositionFile.h"

#include "PositionExample.h"
#include "TempFolder.h"

#include <chrono>
#include <gtest/gtest.h>
#include <thread>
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

// A second handle on the file, as a virus scanner's, without share-delete,
// so that the file cannot be replaced while it is open; let go after
// `holdMs`.
class HeldFile {
public:
    HeldFile(const std::string& path, int holdMs) {
        m_handle = CreateFileW(Wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        m_release = std::thread([this, holdMs] {
            std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
            CloseHandle(m_handle);
        });
    }
    ~HeldFile() { m_release.join(); }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;
    bool Held() const { return m_handle != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_handle;
    std::thread m_release;
};

// A short hold is waited out and the file keeps its attributes; a hold
// beyond the retries fails the save and leaves the old file and no
// temporary one.
TEST(PositionFileSaveWin32, HeldFileIsReplacedOnceLetGoAndKeepsItsAttributes) {
    const struct {
        int holdMs;
        SaveStatus status;
    } cases[] = {{300, SaveStatus::Ok}, {3000, SaveStatus::CantWrite}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.holdMs);
        TempFolder dir;
        const std::string path = dir.Path("pos.txt");
        WriteBytes(path, "old");
        const DWORD marks = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_ARCHIVE;
        ASSERT_TRUE(SetFileAttributesW(Wide(path).c_str(), marks));
        {
            HeldFile held(path, c.holdMs);
            ASSERT_TRUE(held.Held());
            EXPECT_EQ(WritePositionFile(path, kExample), c.status);
        }
        EXPECT_EQ(ReadBytes(path), c.status == SaveStatus::Ok ? kExampleBytes : "old");
        EXPECT_EQ(GetFileAttributesW(Wide(path).c_str()) & marks, marks);
        EXPECT_EQ(dir.Entries(), std::vector<std::string>{"pos.txt"});
        SetFileAttributesW(Wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

} // namespace
} // namespace steprig::test
