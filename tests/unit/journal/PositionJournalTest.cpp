// The journal in a folder: one owner, records read back as written, a fresh
// file past its size, a write failure said each request, the move log, and
// the rig's start: its question and answers, a journal it cannot write.
#include "JournalFixture.h"
#include "rig/PositionDoubts.h"
#include "rig/Rig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace steprig::test {
namespace {

TEST_F(JournalFixture, RecordsEachChunkBeforeAndAfter) {
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    EXPECT_EQ(j.Saved().status, JournalStatus::Empty);
    j.Assume(m_table.m_nPos);
    j.ChunkInFlight(2, 20, 120);
    JournalRead r = ReadBack();
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.axis, 2);
    EXPECT_EQ(r.state.from, 20);
    EXPECT_EQ(r.state.to, 120);
    j.ChunkDone(2, 120);
    r = ReadBack();
    EXPECT_EQ(r.state.axis, -1);
    EXPECT_EQ(r.state.pos[2], 120);
    EXPECT_EQ(r.state.pos[3], 30);
    const int kept[kActuators] = {1, 2, 3, 4};
    j.CountersKept(kept);
    r = ReadBack();
    EXPECT_EQ(r.state.pos[0], 1);
    EXPECT_EQ(r.state.pos[3], 4);
    EXPECT_TRUE(m_op.m_messages.empty());
}

// Long sessions stay small, and a new session continues where the last left.
TEST_F(JournalFixture, FreshFilePastItsSizeKeepsTheState) {
    m_table.m_dMin[0] = -100000;
    m_table.m_dMax[0] = 100000;
    m_table.m_nRange[0] = 200000;
    Session(0, 30000, false);
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    EXPECT_LE(FileSize(path), PositionJournal::kCompactBytes);
    const JournalRead r = ReadBack();
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.pos[0], 30000);
    PositionJournal next(m_table, m_op);
    ASSERT_EQ(next.Open(Folder()), PositionJournal::Ownership::Owner);
    EXPECT_EQ(next.Saved().state.pos[0], 30000);
}

// While one journal holds the folder, a second one neither reads nor writes.
TEST_F(JournalFixture, SecondOwnerIsRefusedAndTouchesNothing) {
    PositionJournal first(m_table, m_op);
    ASSERT_EQ(first.Open(Folder()), PositionJournal::Ownership::Owner);
    first.Assume(m_table.m_nPos);
    first.ChunkInFlight(1, 10, 110);
    const std::string before = ReadBytes(InFolder(Folder(), PositionJournal::kJournalName));

    FakeOperator op2;
    PositionJournal second(m_table, op2);
    EXPECT_EQ(second.Open(Folder()), PositionJournal::Ownership::HeldElsewhere);
    second.ChunkInFlight(0, 0, 100);
    second.ChunkDone(0, 100);
    const int kept[kActuators] = {};
    second.CountersKept(kept);
    second.Adopt(kept);
    EXPECT_EQ(ReadBytes(InFolder(Folder(), PositionJournal::kJournalName)), before);
}

// The folder's place for the journal's fresh file is taken: the failure is
// said at the end of every request it stops, with the reason, and the next
// record written once it is free.
TEST_F(JournalFixture, WriteFailureIsSaidAtTheEndOfEachRequest) {
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    j.Assume(m_table.m_nPos);
    const std::string blocker = InFolder(Folder(), PositionJournal::kJournalName) + ".new";
    ASSERT_TRUE(MakeFolders(blocker).ok);
    for (int request = 0; request < 2; ++request) {
        j.RequestBegins("GO");
        EXPECT_FALSE(j.ChunkInFlight(0, 0, 100));
        EXPECT_FALSE(j.WriteFailure().empty());
        EXPECT_TRUE(m_op.m_messages.empty()) << "no message box during the move";
        j.RequestEnds(RequestEnd::Stopped);
        ASSERT_EQ(m_op.m_messages.size(), 1u);
        EXPECT_EQ(m_op.m_messages[0].rfind("Positions cannot be recorded: ", 0), 0u)
            << m_op.m_messages[0];
        EXPECT_EQ(m_op.m_messages[0].substr(m_op.m_messages[0].rfind('\n')),
                  "\nThe move was stopped.");
        m_op.m_messages.clear();
    }
    RemoveTree(blocker);
    j.RequestBegins("GO");
    EXPECT_TRUE(j.WriteFailure().empty());
    EXPECT_TRUE(j.ChunkInFlight(0, 0, 100));
    const JournalRead r = ReadBack();
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.axis, 0);
}

// Disk full, an I/O error on the sync: through a failing disk the journal
// refuses the record, says why, and what is on the disk stays true.
TEST_F(JournalFixture, FailingDiskRefusesTheRecord) {
    for (const char* why :
         {"positions.journal: No space left on device", "positions.journal: Input/output error"}) {
        SCOPED_TRACE(why);
        RemoveTree(Folder());
        FailingDisk disk;
        PositionJournal j(m_table, m_op, &disk);
        ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
        j.Assume(m_table.m_nPos);
        j.RequestBegins("GO");
        ASSERT_TRUE(j.ChunkInFlight(0, 0, 100));
        ASSERT_TRUE(j.ChunkDone(0, 100));
        disk.failWith = why;
        EXPECT_FALSE(j.ChunkInFlight(0, 100, 200));
        EXPECT_EQ(j.WriteFailure(), why);
        j.RequestEnds(RequestEnd::Stopped);
        const JournalRead r = ReadBack();
        ASSERT_EQ(r.status, JournalStatus::Ok);
        EXPECT_EQ(r.state.pos[0], 100);
        EXPECT_EQ(r.state.axis, -1);
        m_op.m_messages.clear();
    }
}

TEST_F(JournalFixture, FolderThatCannotBeMade) {
    WriteBytes(m_dir.Path("file"), "x");
    FakeOperator op;
    op.m_answer = false;
    StartRig r(m_table, op);
    r.rig.Start(m_dir.Path("file") + "/Steprig", Rig::Doubts::Ask);
    ASSERT_GE(op.m_questions.size(), 1u);
    EXPECT_EQ(op.m_questions[0].rfind("Positions cannot be recorded: ", 0), 0u);
    EXPECT_FALSE(r.rig.m_journal.IsOwner());
    EXPECT_FALSE(r.rig.MoveRefusal().empty());
}

TEST_F(JournalFixture, MoveLogLinePerRequest) {
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    j.Assume(m_table.m_nPos);
    j.RequestBegins("Reset");
    j.ChunkInFlight(0, 0, 100);
    j.ChunkDone(0, 100);
    j.ChunkInFlight(2, 20, -30);
    j.ChunkDone(2, -30);
    const int kept[kActuators] = {100, 10, -30, 30};
    j.CountersKept(kept);
    j.RequestEnds(RequestEnd::Stopped);
    j.RequestBegins("GO");
    j.RequestEnds(RequestEnd::GaveUp);
    const std::string log = ReadBytes(InFolder(Folder(), PositionJournal::kMoveLogName));
    const std::size_t nl = log.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // "YYYY-MM-DD HH:MM:SS  " before each line.
    EXPECT_EQ(log.substr(21, nl - 21), "Reset  #1 0 -> 100, #3 20 -> -30  150 steps  stopped");
    EXPECT_EQ(log.substr(nl + 1 + 21), "GO  nothing sent  0 steps  gave up\n");
}

TEST_F(JournalFixture, MoveLogStartsAfreshKeepingOneOlderFile) {
    const std::string path = InFolder(Folder(), PositionJournal::kMoveLogName);
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    WriteBytes(path + ".1", "oldest\n");
    WriteBytes(path, std::string(CMoveLog::kMaxBytes - 10, 'x'));
    CMoveLog log;
    log.SetPath(path);
    log.Begin("GO");
    log.Chunk(0, 0, 5);
    std::string reason;
    const int at[kActuators] = {5, 0, 0, 0};
    ASSERT_TRUE(log.End(RequestEnd::Done, at, &reason)) << reason;
    EXPECT_EQ(FileSize(path + ".1"), static_cast<long long>(CMoveLog::kMaxBytes - 10));
    EXPECT_LT(FileSize(path), 100);
}

// The start: which saved states ask, the lines asked, and what each answer
// leaves in the counters and the journal.
struct StartCase {
    const char* name;
    int axis;      // the session's moving actuator
    int to;        // where it went
    bool cut;      // its last chunk in flight
    bool newTable; // config.txt changed before the next start
    bool answer;
    const char* question; // empty: none asked
    int expect0;          // actuator 1's counter after the start
};

TEST_F(JournalFixture, StartQuestionAndAnswers) {
    const StartCase cases[] = {
        {"homes", 0, 0, false, false, true, "", 0},
        {"back at the homes", 0, 0, false, false, true, "", 0},
        {"moved, Yes", 0, 250, false, false, true,
         "When Steprig last ended, the actuators stood at 250,10,20,30.\nTake these positions?",
         250},
        {"moved, No", 0, 250, false, false, false,
         "When Steprig last ended, the actuators stood at 250,10,20,30.\nTake these positions?", 0},
        {"in flight", 0, -150, true, false, true,
         "When Steprig last ended, the actuators stood at -150,10,20,30.\nActuator #1 was moving: "
         "it stands between -100 and -150.\nTake these positions?",
         -150},
        {"homes on another table", 0, 0, false, true, true,
         "When Steprig last ended, the actuators stood at 0,10,20,30.\nconfig.txt has changed "
         "since then.\nTake these positions?",
         0},
        {"in flight on another table", 3, 130, true, true, false,
         "When Steprig last ended, the actuators stood at 0,10,20,130.\nActuator #4 was moving: it "
         "stands between 30 and 130.\nconfig.txt has changed since then.\nTake these positions?",
         0},
    };
    for (const StartCase& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(Folder());
        SetUp();
        m_table.m_nBacklash[1] = 0;
        Session(c.axis, c.to, c.cut);
        if (c.newTable)
            m_table.m_nBacklash[1] = 5;
        for (int i = 0; i < kActuators; ++i)
            m_table.m_nPos[i] = m_table.m_nHome[i];

        FakeOperator op;
        op.m_answer = c.answer;
        StartRig start(m_table, op);
        start.rig.Start(Folder(), Rig::Doubts::Ask);
        const CActuatorTable& table = start.rig.m_table;
        EXPECT_TRUE(op.m_messages.empty());
        if (*c.question == '\0') {
            EXPECT_TRUE(op.m_questions.empty());
        } else {
            ASSERT_EQ(op.m_questions.size(), 1u);
            EXPECT_EQ(op.m_questions[0], c.question);
        }
        EXPECT_EQ(table.m_nPos[0], c.expect0);
        // Either answer to certain positions is recorded on the table of
        // this start, so the next start asks only when the counters are off
        // their homes; a doubt declined stays as the journal holds it.
        if (*c.question != '\0' && (c.answer || !(c.cut || c.newTable))) {
            const JournalRead r = ReadBack();
            ASSERT_EQ(r.status, JournalStatus::Ok);
            EXPECT_EQ(r.state.axis, -1);
            for (int i = 0; i < kActuators; ++i)
                EXPECT_EQ(r.state.pos[i], table.m_nPos[i]);
        }
    }
}

// A journal that cannot be read is a doubt put to the operator; No leaves
// the file as it is until the first move.
TEST_F(JournalFixture, UnreadableJournalIsAskedAndKept) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    WriteBytes(path, "not a journal\n");
    m_op.m_answer = false;
    StartRig start(m_table, m_op);
    start.rig.Start(Folder(), Rig::Doubts::Ask);
    EXPECT_TRUE(m_op.m_messages.empty());
    EXPECT_EQ(m_op.m_questions,
              std::vector<std::string>{"The saved positions could not be read: it is in an "
                                       "unknown format.\nTake these positions?"});
    EXPECT_FALSE(start.rig.Certainty(0).certain);
    EXPECT_EQ(ReadBytes(path), "not a journal\n");
    start.rig.m_journal.ChunkInFlight(0, 0, 100);
    EXPECT_EQ(ReadBack().status, JournalStatus::Ok);
}

// Only a first run starts certain without a journal: the state folder did
// not exist and the start made it, and then records the homes at once, so
// that a later start finds them. A folder without a journal, or a journal
// path in a folder that is gone, is a journal lost: doubt.
TEST_F(JournalFixture, FirstRunOrJournalLost) {
    {
        StartRig first(m_table, m_op);
        std::string refusal;
        ASSERT_TRUE(first.rig.Start(Folder(), Rig::Doubts::Refuse, &refusal)) << refusal;
        EXPECT_EQ(first.rig.m_journal.Saved().status, JournalStatus::Empty);
        EXPECT_TRUE(first.rig.PositionDoubts().empty());
    }
    const JournalRead kept = ReadSavedJournal(Folder());
    ASSERT_EQ(kept.status, JournalStatus::Ok) << kept.reason;
    for (int i = 0; i < kActuators; ++i)
        EXPECT_EQ(kept.state.pos[i], m_table.m_nHome[i]);
    {
        StartRig again(m_table, m_op);
        ASSERT_TRUE(again.rig.Start(Folder(), Rig::Doubts::Refuse));
        EXPECT_TRUE(again.rig.PositionDoubts().empty());
    }
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    RemoveTree(path);
    EXPECT_EQ(ReadSavedJournal(Folder()).status, JournalStatus::Missing);
    {
        StartRig lost(m_table, m_op);
        ASSERT_TRUE(lost.rig.Start(Folder(), Rig::Doubts::Refuse));
        EXPECT_EQ(lost.rig.m_journal.Saved().status, JournalStatus::Missing);
        EXPECT_EQ(lost.rig.PositionDoubts(),
                  std::vector<std::string>{UnreadableLine(path + " is missing")});
    }
    EXPECT_FALSE(PathExists(path)) << "a doubt records nothing until it is accepted";
    // A folder on the way gone: no "no journal" either.
    const std::string deeper = InFolder(m_dir.Path("gone"), PositionJournal::kJournalName);
    std::string bytes;
    FileFound found = FileFound::Regular;
    long long size = 0;
    EXPECT_FALSE(ReadFileTail(deeper, 100, &bytes, &found, &size).ok);
    EXPECT_EQ(found, FileFound::NoFolder);
}

} // namespace
} // namespace steprig::test
