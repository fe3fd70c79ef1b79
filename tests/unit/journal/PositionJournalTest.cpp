// The journal in a folder: one owner, records read back as written, a fresh
// file past its size, a write failure said once, the move log, and the
// start's question and answers.
#include "journal/PositionJournal.h"
#include "FakeOperator.h"
#include "TempFolder.h"
#include "journal/JournalFiles.h"
#include "journal/StartCheck.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace steprig::test {
namespace {

void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(std::filesystem::u8path(path), error);
}

class JournalFixture : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < kActuators; ++i) {
            m_table.m_nHome[i] = 10 * i;
            m_table.m_nPos[i] = 10 * i;
        }
    }

    std::string Folder() const { return m_dir.Path("Steprig"); }
    JournalRead ReadBack() const {
        return ReadJournal(ReadBytes(InFolder(Folder(), CPositionJournal::kJournalName)));
    }
    // A session that ends with actuator `axis` moved from its home to `to`
    // in chunks of 100 steps, the last chunk in flight when `cut`.
    void Session(int axis, int to, bool cut) {
        CPositionJournal j(m_table, m_op);
        ASSERT_EQ(j.Open(Folder()), CPositionJournal::Ownership::Owner);
        j.Adopt(m_table.m_nPos);
        int p = m_table.m_nPos[axis];
        while (p != to) {
            const int next = to > p ? std::min(p + 100, to) : std::max(p - 100, to);
            j.ChunkInFlight(axis, p, next);
            if (cut && next == to)
                return;
            j.ChunkDone(axis, next);
            p = next;
        }
    }

    TempFolder m_dir;
    CActuatorTable m_table;
    FakeOperator m_op;
};

TEST_F(JournalFixture, RecordsEachChunkBeforeAndAfter) {
    CPositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), CPositionJournal::Ownership::Owner);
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
    Session(0, 30000, false);
    const std::string path = InFolder(Folder(), CPositionJournal::kJournalName);
    EXPECT_LE(FileSize(path), CPositionJournal::kCompactBytes);
    const JournalRead r = ReadBack();
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.pos[0], 30000);
    CPositionJournal next(m_table, m_op);
    ASSERT_EQ(next.Open(Folder()), CPositionJournal::Ownership::Owner);
    EXPECT_EQ(next.Saved().state.pos[0], 30000);
}

// While one journal holds the folder, a second one neither reads nor writes.
TEST_F(JournalFixture, SecondOwnerIsRefusedAndTouchesNothing) {
    CPositionJournal first(m_table, m_op);
    ASSERT_EQ(first.Open(Folder()), CPositionJournal::Ownership::Owner);
    first.Assume(m_table.m_nPos);
    first.ChunkInFlight(1, 10, 110);
    const std::string before = ReadBytes(InFolder(Folder(), CPositionJournal::kJournalName));

    FakeOperator op2;
    CPositionJournal second(m_table, op2);
    EXPECT_FALSE(StartJournal(second, m_table, op2, Folder()));
    EXPECT_EQ(op2.m_messages, std::vector<std::string>{kJournalHeldElsewhere});
    EXPECT_TRUE(op2.m_questions.empty());
    second.ChunkInFlight(0, 0, 100);
    second.ChunkDone(0, 100);
    const int kept[kActuators] = {};
    second.CountersKept(kept);
    second.Adopt(kept);
    EXPECT_EQ(ReadBytes(InFolder(Folder(), CPositionJournal::kJournalName)), before);
}

// The folder's place for the journal's fresh file is taken: the failure is
// said once, with the reason, and the next record written once it is free.
TEST_F(JournalFixture, WriteFailureIsSaidOnceAtTheRequestsEnd) {
    CPositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), CPositionJournal::Ownership::Owner);
    j.Assume(m_table.m_nPos);
    const std::string blocker = InFolder(Folder(), CPositionJournal::kJournalName) + ".new";
    ASSERT_TRUE(MakeFolders(blocker).ok);
    j.RequestBegins("GO");
    j.ChunkInFlight(0, 0, 100);
    j.ChunkDone(0, 100);
    EXPECT_TRUE(m_op.m_messages.empty()) << "no message box during the move";
    j.RequestEnds(RequestEnd::Done);
    ASSERT_EQ(m_op.m_messages.size(), 1u);
    EXPECT_EQ(m_op.m_messages[0].rfind("Positions cannot be recorded: ", 0), 0u)
        << m_op.m_messages[0];
    j.RequestBegins("GO");
    j.ChunkInFlight(0, 100, 200);
    j.RequestEnds(RequestEnd::Done);
    EXPECT_EQ(m_op.m_messages.size(), 1u);

    RemoveTree(blocker);
    j.ChunkDone(0, 200);
    const JournalRead r = ReadBack();
    ASSERT_EQ(r.status, JournalStatus::Ok);
    EXPECT_EQ(r.state.pos[0], 200);
}

TEST_F(JournalFixture, FolderThatCannotBeMade) {
    WriteBytes(m_dir.Path("file"), "x");
    CPositionJournal j(m_table, m_op);
    EXPECT_FALSE(StartJournal(j, m_table, m_op, m_dir.Path("file") + "/Steprig"));
    ASSERT_EQ(m_op.m_messages.size(), 1u);
    EXPECT_EQ(m_op.m_messages[0].rfind("Positions cannot be recorded: ", 0), 0u);
    EXPECT_FALSE(j.IsOwner());
}

TEST_F(JournalFixture, MoveLogLinePerRequest) {
    CPositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), CPositionJournal::Ownership::Owner);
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
    const std::string log = ReadBytes(InFolder(Folder(), CPositionJournal::kMoveLogName));
    const std::size_t nl = log.find('\n');
    ASSERT_NE(nl, std::string::npos);
    // "YYYY-MM-DD HH:MM:SS  " before each line.
    EXPECT_EQ(log.substr(21, nl - 21), "Reset  #1 0 -> 100, #3 20 -> -30  150 steps  stopped");
    EXPECT_EQ(log.substr(nl + 1 + 21), "GO  nothing sent  0 steps  gave up\n");
}

TEST_F(JournalFixture, MoveLogStartsAfreshKeepingOneOlderFile) {
    const std::string path = InFolder(Folder(), CPositionJournal::kMoveLogName);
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
        CPositionJournal j(m_table, op);
        const bool changed = StartJournal(j, m_table, op, Folder());
        EXPECT_TRUE(op.m_messages.empty());
        if (*c.question == '\0') {
            EXPECT_TRUE(op.m_questions.empty());
        } else {
            ASSERT_EQ(op.m_questions.size(), 1u);
            EXPECT_EQ(op.m_questions[0], c.question);
        }
        EXPECT_EQ(m_table.m_nPos[0], c.expect0);
        EXPECT_EQ(changed, c.answer && *c.question != '\0');
        // Either answer is recorded on the table of this start, so the next
        // start asks only when the counters are off their homes.
        if (*c.question != '\0') {
            const JournalRead r = ReadBack();
            ASSERT_EQ(r.status, JournalStatus::Ok);
            EXPECT_EQ(r.state.axis, -1);
            for (int i = 0; i < kActuators; ++i)
                EXPECT_EQ(r.state.pos[i], m_table.m_nPos[i]);
        }
    }
}

// A journal that cannot be read is said once and left as it is.
TEST_F(JournalFixture, UnreadableJournalIsSaidAndKept) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string path = InFolder(Folder(), CPositionJournal::kJournalName);
    WriteBytes(path, "not a journal\n");
    CPositionJournal j(m_table, m_op);
    EXPECT_FALSE(StartJournal(j, m_table, m_op, Folder()));
    EXPECT_EQ(m_op.m_messages,
              std::vector<std::string>{
                  "The saved positions could not be read: it is in an unknown format"});
    EXPECT_TRUE(m_op.m_questions.empty());
    EXPECT_EQ(ReadBytes(path), "not a journal\n");
    j.ChunkInFlight(0, 0, 100);
    EXPECT_EQ(ReadBack().status, JournalStatus::Ok);
}

} // namespace
} // namespace steprig::test
