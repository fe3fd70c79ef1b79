// The journal's lock as Windows keeps it: a second Steprig is told as such,
// a lock file another program has open without sharing is named as that
// (and waited for while it holds it a moment), a killed Steprig's mark does
// not count; a replace that Windows leaves half done keeps a journal.
#include "JournalFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include "files/FileCallsWin32.h"

#include <string>
#include <thread>

namespace steprig::test {
namespace {

TEST_F(JournalFixture, LockHeldBySteprigOrAnotherProgram) {
    {
        PositionJournal first(m_table, m_op);
        ASSERT_EQ(first.Open(Folder()), PositionJournal::Ownership::Owner);
        PositionJournal second(m_table, m_op);
        EXPECT_EQ(second.Open(Folder()), PositionJournal::Ownership::HeldElsewhere);
    }
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    const std::wstring wide(lock.begin(), lock.end());
    const HANDLE other = CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                     OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    PositionJournal j(m_table, m_op);
    EXPECT_EQ(j.Open(Folder()), PositionJournal::Ownership::HeldByOther);
    EXPECT_EQ(j.OpenFailure(), "another program holds " + lock);
    CloseHandle(other);
    EXPECT_EQ(j.Retake(), PositionJournal::Ownership::Owner);
}

// A scanner opens the lock file without sharing just as the program
// starts: the lock is tried again, as the replace is, and taken.
TEST_F(JournalFixture, LockHeldForAMomentIsWaitedFor) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    const std::wstring wide(lock.begin(), lock.end());
    const HANDLE scanner = CreateFileW(wide.c_str(), GENERIC_READ, 0, nullptr, OPEN_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(scanner, INVALID_HANDLE_VALUE);
    std::thread done([scanner] {
        Sleep(200);
        CloseHandle(scanner);
    });
    PositionJournal j(m_table, m_op);
    EXPECT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner) << j.OpenFailure();
    done.join();
}

// The lock held by a program that is no Steprig, over the mark a killed
// Steprig left: another program holds it.
TEST_F(JournalFixture, MarkOfAnEndedSteprigDoesNotCount) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    const std::wstring wide(lock.begin(), lock.end());
    const HANDLE other =
        CreateFileW(wide.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    OVERLAPPED at = {};
    ASSERT_TRUE(LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK, 0, 1, 0, &at));
    const std::string mark = "\nsteprig 2147483644\n"; // no such process
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(other, mark.data(), static_cast<DWORD>(mark.size()), &n, nullptr));
    PositionJournal j(m_table, m_op);
    EXPECT_EQ(j.Open(Folder()), PositionJournal::Ownership::HeldByOther);
    EXPECT_EQ(j.OpenFailure(), "another program holds " + lock);
    CloseHandle(other);
}

// ReplaceFileW stand-ins that fail part way as Windows documents it.
std::wstring g_hidden;

BOOL WINAPI MovedToBackupNotReplaced(LPCWSTR replaced, LPCWSTR, LPCWSTR backup, DWORD, LPVOID,
                                     LPVOID) {
    MoveFileExW(replaced, backup, MOVEFILE_REPLACE_EXISTING);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

BOOL WINAPI MovedToBackupReplacementLost(LPCWSTR replaced, LPCWSTR replacement, LPCWSTR backup,
                                         DWORD, LPVOID, LPVOID) {
    MoveFileExW(replaced, backup, MOVEFILE_REPLACE_EXISTING);
    MoveFileExW(replacement, g_hidden.c_str(), MOVEFILE_REPLACE_EXISTING);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT_2);
    return FALSE;
}

BOOL WINAPI NeitherMoved(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

BOOL WINAPI NeitherMovedReplacementLost(LPCWSTR, LPCWSTR replacement, LPCWSTR, DWORD, LPVOID,
                                        LPVOID) {
    MoveFileExW(replacement, g_hidden.c_str(), MOVEFILE_REPLACE_EXISTING);
    SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
    return FALSE;
}

BOOL WINAPI ReplacedKeptOpen(LPCWSTR, LPCWSTR, LPCWSTR, DWORD, LPVOID, LPVOID) {
    SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
    return FALSE;
}

// Whatever ReplaceFileW leaves half done, the journal's path holds the old
// file or the new one, never neither, and success means the new one.
TEST_F(JournalFixture, HalfDoneReplaceKeepsAJournal) {
    struct Case {
        const char* name;
        ReplaceFileCall call;
        bool replaced;
    } cases[] = {
        {"old file moved to the backup, new one not moved", &MovedToBackupNotReplaced, true},
        {"old file moved to the backup, new one gone", &MovedToBackupReplacementLost, false},
        {"neither moved", &NeitherMoved, true},
        {"neither moved, new one gone", &NeitherMovedReplacementLost, false},
        {"old file kept open by another program", &ReplacedKeptOpen, false},
    };
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    const std::string hidden = m_dir.Path("hidden");
    g_hidden.assign(hidden.begin(), hidden.end());
    const ReplaceFileCall system = g_replaceFile;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DurableFile file;
        ASSERT_TRUE(file.Replace(path, "old\n").ok);
        file.Close();
        g_replaceFile = c.call;
        const FileResult r = file.Replace(path, "new\n");
        g_replaceFile = system;
        file.Close();
        EXPECT_EQ(r.ok, c.replaced) << r.reason;
        EXPECT_EQ(ReadBytes(path), c.replaced ? "new\n" : "old\n");
        if (c.replaced) {
            EXPECT_TRUE(file.Replace(path, "after\n").ok) << "the file opens for appends again";
        }
    }
}

} // namespace
} // namespace steprig::test
