// The journal's lock and start where only POSIX lets a test spoil them: a
// lock file removed under its owner, held by another program or left marked
// by a killed one, a dangling symbolic link or a FIFO in its place; the
// journal and its folder as links, FIFOs and files removed under the owner.
#include "JournalFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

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

// The number of a process that has ended.
pid_t EndedProcess() {
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(child, &status, 0);
    return child;
}

// A lock file another program holds is told as that, not as another
// Steprig: whatever it wrote there, a mark a killed Steprig left included.
TEST_F(JournalFixture, LockHeldByAnotherProgram) {
    ASSERT_TRUE(MakeFolders(Folder()).ok);
    const std::string lock = InFolder(Folder(), PositionJournal::kLockName);
    const std::string ended = std::to_string(EndedProcess());
    const char* const contents[] = {"someone else\n", "", "\nsteprig 12abc\n", "\nsteprig \n"};
    std::vector<std::string> rows(std::begin(contents), std::end(contents));
    rows.push_back("\nsteprig " + ended + "\n");
    for (const std::string& other : rows) {
        SCOPED_TRACE(other);
        FolderLock held;
        std::string reason;
        ASSERT_EQ(held.Take(lock, &reason), FolderLock::Outcome::Taken) << reason;
        WriteBytes(lock, other); // the other program's own contents
        PositionJournal j(m_table, m_op);
        EXPECT_EQ(j.Open(Folder()), PositionJournal::Ownership::HeldByOther);
        EXPECT_EQ(j.OpenFailure(), "another program holds " + lock);
    }
}

// Links, FIFOs and folders where the journal or the state folder should be
// are no journal: read without following or blocking (a FIFO would hang
// the start), Missing with the reason, for the owner and a looker alike.
TEST_F(JournalFixture, JournalThatIsNoFile) {
    Session(0, 250, false);
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    const std::string outside = m_dir.Path("outside");
    const std::string journal = ReadBytes(path);
    WriteBytes(outside, journal); // a whole journal, out of the folder
    const std::string fifo = m_dir.Path("fifo");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    struct Case {
        const char* name;
        std::function<void()> make;
        const char* reason;
    } cases[] = {
        {"a link to a file that is gone",
         [&] { ASSERT_EQ(::symlink(m_dir.Path("gone").c_str(), path.c_str()), 0); },
         ": not a regular file"},
        {"a link to a whole journal elsewhere",
         [&] { ASSERT_EQ(::symlink(outside.c_str(), path.c_str()), 0); }, ": not a regular file"},
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0); }, ": not a regular file"},
        {"a link to a FIFO", [&] { ASSERT_EQ(::symlink(fifo.c_str(), path.c_str()), 0); },
         ": not a regular file"},
        {"a folder", [&] { ASSERT_TRUE(MakeFolders(path).ok); }, ": not a regular file"},
        {"removed", [] {}, " is missing"},
    };
    ::alarm(60); // a start that blocks fails the test rather than holding it
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(path);
        c.make();
        const JournalRead looked = ReadSavedJournal(Folder());
        EXPECT_EQ(looked.status, JournalStatus::Missing);
        EXPECT_EQ(looked.reason, path + c.reason);
        PositionJournal j(m_table, m_op);
        ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
        EXPECT_EQ(j.Saved().status, JournalStatus::Missing);
        EXPECT_EQ(j.Saved().reason, path + c.reason);
        // Positions accepted: the record takes the name's place, whatever
        // was there (a folder stays and the record fails, said).
        const std::size_t said = m_op.m_messages.size();
        j.Adopt(m_table.m_nPos);
        struct stat st;
        ASSERT_EQ(::lstat(path.c_str(), &st), 0);
        EXPECT_EQ(ReadSavedJournal(Folder()).status,
                  S_ISDIR(st.st_mode) ? JournalStatus::Missing : JournalStatus::Ok);
        EXPECT_EQ(m_op.m_messages.size(), said + (S_ISDIR(st.st_mode) ? 1 : 0));
    }
    ::alarm(0);
    EXPECT_EQ(ReadBytes(outside), journal) << "the link's target untouched";
}

// The move log a FIFO or a link: the request neither blocks nor writes
// through it, and says the log cannot be written.
TEST_F(JournalFixture, MoveLogThatIsNoFile) {
    const std::string log = InFolder(Folder(), PositionJournal::kMoveLogName);
    const std::string elsewhere = m_dir.Path("elsewhere");
    WriteBytes(elsewhere, "");
    for (const bool fifo : {true, false}) {
        SCOPED_TRACE(fifo ? "a FIFO" : "a link");
        RemoveTree(Folder());
        ASSERT_TRUE(MakeFolders(Folder()).ok);
        ASSERT_EQ(fifo ? ::mkfifo(log.c_str(), 0600) : ::symlink(elsewhere.c_str(), log.c_str()),
                  0);
        FakeOperator op;
        PositionJournal j(m_table, op);
        ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
        ::alarm(60); // a request that blocks fails the test rather than holding it
        j.RequestBegins("GO");
        ASSERT_TRUE(j.ChunkInFlight(0, 0, 100));
        ASSERT_TRUE(j.ChunkDone(0, 100));
        j.RequestEnds(RequestEnd::Done);
        ::alarm(0);
        EXPECT_EQ(op.m_messages, std::vector<std::string>{"The move log cannot be written: " + log +
                                                          ": not a regular file"});
        EXPECT_EQ(ReadSavedJournal(Folder()).state.pos[0], 100);
    }
    EXPECT_EQ(ReadBytes(elsewhere), "");
}

// The state folder a link to nothing (a stick unplugged) or a file: no
// first run, a journal missing. No state folder at all is a first run.
TEST_F(JournalFixture, StateFolderThatIsNoFolder) {
    const std::string folder = Folder();
    EXPECT_EQ(ReadSavedJournal(folder).status, JournalStatus::Empty);
    for (const bool link : {true, false}) {
        SCOPED_TRACE(link ? "a dangling link" : "a file");
        RemoveTree(folder);
        if (link)
            ASSERT_EQ(::symlink(m_dir.Path("unplugged").c_str(), folder.c_str()), 0);
        else
            WriteBytes(folder, "");
        EXPECT_EQ(ReadSavedJournal(folder).status, JournalStatus::Missing);
        PositionJournal j(m_table, m_op);
        EXPECT_EQ(j.Open(folder), PositionJournal::Ownership::Failed);
        EXPECT_EQ(j.Saved().status, JournalStatus::Missing);
        EXPECT_FALSE(j.Saved().reason.empty());
        FakeOperator op;
        StartRig script(m_table, op);
        std::string refusal;
        EXPECT_TRUE(script.rig.Start(folder, Rig::Doubts::Refuse, &refusal));
        EXPECT_FALSE(script.rig.MoveRefusal().empty());
        EXPECT_FALSE(PathExists(m_dir.Path("unplugged"))) << "nothing made through the link";
    }
}

// The journal removed or replaced while its owner runs: the owner's next
// record makes it again at its path with the whole state, never writing
// into a file no one reads, nor through a link put in its place.
TEST_F(JournalFixture, JournalRemovedOrReplacedUnderItsOwner) {
    const std::string path = InFolder(Folder(), PositionJournal::kJournalName);
    const std::string elsewhere = m_dir.Path("elsewhere");
    struct Case {
        const char* name;
        std::function<void(const std::string& old)> spoil;
    } cases[] = {
        {"removed", [&](const std::string&) { RemoveTree(path); }},
        {"replaced by an older copy",
         [&](const std::string& old) {
             WriteBytes(path + ".copy", old);
             ASSERT_EQ(::rename((path + ".copy").c_str(), path.c_str()), 0);
         }},
        {"replaced by a link",
         [&](const std::string&) {
             WriteBytes(elsewhere, "theirs\n");
             RemoveTree(path);
             ASSERT_EQ(::symlink(elsewhere.c_str(), path.c_str()), 0);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RemoveTree(Folder());
        for (int i = 0; i < kActuators; ++i)
            m_table.m_nPos[i] = m_table.m_nHome[i];
        PositionJournal j(m_table, m_op);
        ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
        j.Adopt(m_table.m_nPos);
        const std::string old = ReadBytes(path);
        ASSERT_TRUE(j.ChunkInFlight(0, 0, 100));
        ASSERT_TRUE(j.ChunkDone(0, 100));
        c.spoil(old);
        ASSERT_TRUE(j.ChunkInFlight(0, 100, 200));
        ASSERT_TRUE(j.ChunkDone(0, 200));
        const JournalRead r = ReadSavedJournal(Folder());
        ASSERT_EQ(r.status, JournalStatus::Ok) << r.reason;
        EXPECT_EQ(r.state.pos[0], 200);
        EXPECT_EQ(r.state.axis, -1);
        EXPECT_EQ(r.state.pos[3], 30) << "the whole state";
        EXPECT_TRUE(m_op.m_messages.empty());
    }
    EXPECT_EQ(ReadBytes(elsewhere), "theirs\n");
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
        {"a FIFO in its place",
         [&] {
             RemoveTree(lock);
             ASSERT_EQ(::mkfifo(lock.c_str(), 0600), 0);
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
    FileFound found = FileFound::Nothing;
    long long size = 0;
    ASSERT_TRUE(ReadFileTail(path, 70000, &bytes, &found, &size).ok);
    EXPECT_EQ(found, FileFound::Regular);
    EXPECT_EQ(bytes.size(), 70000u);
    EXPECT_GT(size, 1LL << 30);
    PositionJournal j(m_table, m_op);
    ASSERT_EQ(j.Open(Folder()), PositionJournal::Ownership::Owner);
    ASSERT_EQ(j.Saved().status, JournalStatus::Ok) << j.Saved().reason;
    EXPECT_EQ(j.Saved().state.pos[0], 250);
}

} // namespace
} // namespace steprig::test
