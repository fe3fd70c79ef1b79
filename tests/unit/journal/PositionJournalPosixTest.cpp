// The journal's lock and start where only POSIX lets a test spoil them: a
// lock file removed under its owner, held by another program, a dangling
// symbolic link in its place.
#include "JournalFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <unistd.h>

namespace steprig::test {
namespace {

// The lock file removed while its owner runs: a second program may take a
// lock of its own, and the owner records nothing more, saying why.
TEST_F(JournalFixture, RemovedLockEndsTheOwnersRecords) {
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    j.Assume(m_table.m_nPos);
    ASSERT_TRUE(j.ChunkInFlight(0, 0, 100));
    RemoveTree(InFolder(Folder(), PositionJournal::kLockName));
    FakeOperator op2;
    PositionJournal second(m_table, op2);
    ASSERT_EQ(second.Open(Folder()), PositionJournal::Ownership::Owner);
    j.RequestBegins("GO");
    EXPECT_FALSE(j.ChunkDone(0, 100));
    EXPECT_NE(j.WriteFailure().find("removed or replaced"), std::string::npos) << j.WriteFailure();
}

// A lock file another program holds is told as that, not as another Steprig.
TEST_F(JournalFixture, LockHeldByAnotherProgram) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    FolderLock other;
    std::string reason;
    ASSERT_EQ(other.Take(lock, &reason), FolderLock::Outcome::Taken) << reason;
    WriteBytes(lock, "someone else\n"); // the other program's own contents
    PositionJournal j(m_table, m_op);
    EXPECT_EQ(j.Open(Folder()), PositionJournal::Ownership::HeldByOther);
    EXPECT_EQ(j.OpenFailure(), "another program holds " + lock);
}

// A journal that cannot be written at start: the window asks whether to
// move unrecorded (No: each move refused with the reason), a script refuses
// its moves; both read the journal's positions.
TEST_F(JournalFixture, StartThatCannotRecordStillReads) {
    Session(0, 250, false);
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    struct Spoil {
        const char* name;
        std::function<void()> spoil;
    };
    const Spoil spoils[] = {
        {"a dangling symlink",
         [&] {
             RemoveTree(lock);
             ASSERT_EQ(::symlink("nowhere", lock.c_str()), 0);
         }},
        {"a folder in its place",
         [&] {
             RemoveTree(lock);
             ASSERT_TRUE(MakeFolders(lock).ok);
         }},
    };
    for (const Spoil& sp : spoils) {
        SCOPED_TRACE(sp.name);
        sp.spoil();
        for (const bool yes : {true, false}) {
            FakeOperator op;
            op.m_answer = yes;
            StartRig window(m_table, op);
            window.rig.Start(Folder(), Rig::Doubts::Ask);
            ASSERT_EQ(op.m_questions.size(), 2u);
            EXPECT_EQ(op.m_questions[0].rfind("Positions cannot be recorded: ", 0), 0u);
            EXPECT_NE(
                op.m_questions[0].find("\nMove the actuators without recording their positions?"),
                std::string::npos);
            EXPECT_EQ(window.rig.m_table.m_nPos[0], yes ? 250 : 0) << "the start's question";
            EXPECT_EQ(window.rig.MoveRefusal().empty(), yes);
            if (!yes) {
                window.rig.Go({0, 1, 0.0, 10, 1, 50});
                ASSERT_FALSE(op.m_messages.empty());
                EXPECT_EQ(op.m_messages.back().rfind("Positions cannot be recorded: ", 0), 0u);
            }
        }
        FakeOperator op;
        StartRig script(m_table, op);
        std::string refusal;
        EXPECT_TRUE(script.rig.Start(Folder(), Rig::Doubts::Refuse, &refusal));
        EXPECT_EQ(script.rig.m_table.m_nPos[0], 250);
        EXPECT_EQ(script.rig.MoveRefusal().rfind("Positions cannot be recorded: ", 0), 0u);
        EXPECT_TRUE(op.m_questions.empty());
    }
}

// A journal far bigger than the program keeps (a gigabyte, sparse) is read
// from its tail only: its last record is the state.
TEST_F(JournalFixture, HugeJournalIsReadFromItsTail) {
    Session(0, 250, false);
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    const std::string records = ReadBytes(path);
    ASSERT_EQ(::truncate(path.c_str(), 0), 0);
    ASSERT_EQ(::truncate(path.c_str(), 1LL << 30), 0);
    {
        std::ofstream out(path, std::ios::binary | std::ios::app);
        out << "\n" << records;
    }
    std::string bytes;
    bool exists = false;
    long long size = 0;
    ASSERT_TRUE(ReadFileTail(path, 70000, &bytes, &exists, &size).ok);
    EXPECT_EQ(bytes.size(), 70000u);
    EXPECT_GT(size, 1LL << 30);
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    ASSERT_EQ(j.Saved().status, JournalStatus::Ok) << j.Saved().reason;
    EXPECT_EQ(j.Saved().state.pos[0], 250);
}

} // namespace
} // namespace steprig::test
