// The journal's lock as Windows keeps it: a second Steprig is told as such,
// a lock file another program has open without sharing is named as that.
#include "JournalFixture.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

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

} // namespace
} // namespace steprig::test
