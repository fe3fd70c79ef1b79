// steprig-cmd on the position journal: the positions carry from one call to
// the next, a journal in doubt refuses every move until the positions are
// accepted, a journal that another program records into is refused with
// nothing sent and nothing written, and one that cannot be written refuses
// moves or stops the move in which it fails, with exit 6.

#include "CmdSession.h"
#include "HexBytes.h"
#include "core/Operator.h"
#include "files/DurableFiles.h"
#include "journal/JournalRecord.h"
#include "link/Clock.h"
#include "link/SerialPort.h"
#include "rig/Rig.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;100;0\n";
// The same actuators with another backlash on #1.
constexpr char kOtherConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;30\n"
                                "2.pos:\"Y stage\";-25;25;\"mm\";50000;100;0\n";

class QuietOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override { messages.push_back(text); }
    bool AskYesNo(const std::string&) override { return false; }
    void BeginWait() override {}
    void EndWait() override {}
    std::vector<std::string> messages;
};

// Another program's rig on the session's journal, as a window would hold it.
struct OtherProgram {
    explicit OtherProgram(const CmdSession& cmd, const std::string& config)
        : rig(port, op, RealClock()) {
        WriteFile(cmd.WorkFile("other-config.txt"), config);
        rig.LoadTable(cmd.WorkFile("other-config.txt").c_str());
        std::string refusal;
        owner = rig.Start(cmd.JournalFolder(), Rig::Doubts::Refuse, &refusal);
    }
    CSerialPort port;
    QuietOperator op;
    Rig rig;
    bool owner = false;
};

TEST(CmdJournalTest, PositionsCarryFromCallToCall) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    ASSERT_EQ(cmd.Run({"move", "1", "500"}).status, 0);
    const CmdResult status = cmd.Run({"--json", "status"});
    EXPECT_EQ(JsonSteps(status.out), (std::vector<int>{500, 100, 0, 0})) << status.out;
    EXPECT_NE(status.out.find("\"certain\":true"), std::string::npos) << status.out;
    // A target is reached from where the last call left the actuator.
    const CmdResult back = cmd.Run({"move", "--to", "1", "200"});
    ASSERT_EQ(back.status, 0) << back.err;
    EXPECT_EQ(cmd.Sim().State().at("pos1"), "200");

    const JournalRead saved =
        ReadJournal(ReadFile(cmd.JournalFolder() + "/" + PositionJournal::kJournalName));
    ASSERT_EQ(saved.status, JournalStatus::Ok) << saved.reason;
    EXPECT_EQ(saved.state.pos[0], 200);
    EXPECT_EQ(saved.state.axis, -1);
}

struct DoubtCase {
    const char* name;
    std::function<void(const CmdSession&)> leave; // what the last program left
    const char* firstLine;                        // the refusal's first line
    const char* secondLine;
    std::vector<int> steps; // where status puts the actuators
};

class CmdDoubtTest : public testing::TestWithParam<DoubtCase> {};

TEST_P(CmdDoubtTest, MovesRefusedUntilAccepted) {
    const DoubtCase& c = GetParam();
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    c.leave(cmd);

    const CmdResult refused = cmd.Run({"move", "1", "10"});
    EXPECT_EQ(refused.status, 4);
    EXPECT_EQ(refused.err.rfind(std::string("steprig-cmd: ") + c.firstLine, 0), 0u) << refused.err;
    EXPECT_NE(refused.err.find(c.secondLine), std::string::npos) << refused.err;
    EXPECT_EQ(Hex(cmd.Sim().Received()), "") << "nothing may be sent";
    // The refusal has its object too.
    const CmdResult refusedJson = cmd.Run({"--json", "move", "1", "10"});
    EXPECT_EQ(refusedJson.status, 4);
    EXPECT_NE(refusedJson.out.find("\"certain\":false,\"result\":\"refused\""), std::string::npos)
        << refusedJson.out;
    // "rigs" says the doubt the start gives, without a server to ask.
    const CmdResult rigs = cmd.Run({"rigs"});
    EXPECT_NE(rigs.out.find(c.secondLine), std::string::npos) << rigs.out;
    EXPECT_EQ(rigs.out.find("certain"), std::string::npos) << rigs.out;

    // A status in doubt says so, and exits 4.
    const CmdResult status = cmd.Run({"--json", "status"});
    EXPECT_EQ(status.status, 4) << status.err;
    EXPECT_EQ(JsonSteps(status.out), c.steps) << status.out;
    EXPECT_NE(status.out.find("\"certain\":false"), std::string::npos) << status.out;

    const CmdResult accepted = cmd.Run({"--accept-positions", "--json", "move", "1", "10"});
    EXPECT_EQ(accepted.status, 0) << accepted.err;
    EXPECT_EQ(JsonSteps(accepted.out)[0], c.steps[0] + 10) << accepted.out;
    // Accepted once, the positions are certain for the calls after it.
    const CmdResult after = cmd.Run({"--json", "move", "1", "10"});
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_NE(after.out.find("\"certain\":true"), std::string::npos) << after.out;
}

INSTANTIATE_TEST_SUITE_P(
    Journals, CmdDoubtTest,
    testing::Values(DoubtCase{"ChunkInFlight",
                              [](const CmdSession& cmd) {
                                  OtherProgram other(cmd, kConfig);
                                  ASSERT_TRUE(other.owner);
                                  other.rig.m_journal.ChunkInFlight(0, 0, 100);
                              },
                              "When Steprig last ended, the actuators stood at 100,100,0,0.",
                              "Actuator #1 was moving: it stands between 0 and 100.",
                              {100, 100, 0, 0}},
                    DoubtCase{"TableChanged",
                              [](const CmdSession& cmd) {
                                  OtherProgram other(cmd, kOtherConfig);
                                  ASSERT_TRUE(other.owner);
                                  other.rig.m_table.m_nPos[0] = 300;
                                  other.rig.m_journal.Adopt(other.rig.m_table.m_nPos);
                              },
                              "When Steprig last ended, the actuators stood at 300,100,0,0.",
                              "config.txt has changed since then.",
                              {300, 100, 0, 0}},
                    DoubtCase{"Unreadable",
                              [](const CmdSession& cmd) {
                                  ASSERT_TRUE(MakeFolders(cmd.JournalFolder()).ok);
                                  WriteFile(cmd.JournalFolder() + "/" +
                                                PositionJournal::kJournalName,
                                            "not a journal\n");
                              },
                              "The saved positions could not be read: ",
                              "",
                              {0, 100, 0, 0}}),
    [](const testing::TestParamInfo<DoubtCase>& i) { return std::string(i.param.name); });

TEST(CmdJournalTest, JournalHeldElsewhereIsRefused) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    OtherProgram holder(cmd, kConfig);
    ASSERT_TRUE(holder.owner);
    holder.rig.m_table.m_nPos[0] = 40;
    holder.rig.m_journal.Adopt(holder.rig.m_table.m_nPos);
    const std::string journal = cmd.JournalFolder() + "/" + PositionJournal::kJournalName;
    const std::string before = ReadFile(journal);

    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"status"}, std::vector<std::string>{"move", "1", "10"}}) {
        const CmdResult r = cmd.Run(args);
        EXPECT_EQ(r.status, 2) << args[0];
        EXPECT_EQ(r.err, "steprig-cmd: Another Steprig is recording the positions; this one "
                         "does not.\n");
    }
    EXPECT_EQ(Hex(cmd.Sim().Received()), "");
    EXPECT_EQ(ReadFile(journal), before);
}

// A state folder on a file system of 8 KB: the disk fills during the move.
// The move ends where its last record was written, with exit 6, and the next
// status tells where the motor stands (or names the chunk it was in).
TEST(CmdJournalTest, FullDiskStopsTheMoveWithExit6) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "mounting a small file system needs root";
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    ASSERT_TRUE(MakeFolders(cmd.JournalFolder()).ok);
    const std::string mount = "mount -t tmpfs -o size=8k tmpfs '" + cmd.JournalFolder() + "'";
    if (std::system(mount.c_str()) != 0)
        GTEST_SKIP() << "no tmpfs to mount here";
    struct Unmount {
        std::string folder;
        ~Unmount() { (void)std::system(("umount '" + folder + "'").c_str()); }
    } unmount{cmd.JournalFolder()};
    {
        // A folder without a journal is a journal lost: the homes are
        // recorded on the small disk first, as a first run does.
        OtherProgram first(cmd, kConfig);
        ASSERT_TRUE(first.owner);
        ASSERT_TRUE(first.rig.m_journal.Adopt(first.rig.m_table.m_nPos));
    }

    // The folder made empty above holds no journal: its positions are taken.
    const CmdResult moved = cmd.Run({"--json", "--accept-positions", "move", "1", "3000"});
    EXPECT_EQ(moved.status, 6) << moved.err;
    EXPECT_NE(moved.err.find("steprig-cmd: Positions cannot be recorded: "), std::string::npos)
        << moved.err;
    // The reason and its consequence, each on a line of its own.
    EXPECT_NE(moved.err.find("\nsteprig-cmd: The move was stopped.\n"), std::string::npos)
        << moved.err;
    EXPECT_NE(moved.out.find("\"result\":\"not recorded\""), std::string::npos) << moved.out;
    const int motor = std::stoi(cmd.Sim().State().at("pos1"));
    EXPECT_LT(motor, 3000);
    EXPECT_EQ(JsonSteps(moved.out)[0], motor) << moved.out;

    // A record cut at its chunk leaves that chunk in doubt (exit 4).
    const CmdResult status = cmd.Run({"--json", "status"});
    const bool chunkInDoubt = status.out.find("\"range\":[") != std::string::npos;
    EXPECT_EQ(status.status, chunkInDoubt ? 4 : 0) << status.out;
    EXPECT_EQ(JsonSteps(status.out)[0], motor) << status.out;
}

// A journal that cannot be written (its lock's place taken by a folder) is
// still read: status shows its positions and names it; every move is
// refused with exit 6 and nothing sent.
TEST(CmdJournalTest, JournalThatCannotBeWrittenRefusesMoves) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    ASSERT_EQ(cmd.Run({"move", "1", "500"}).status, 0);
    const std::string lock = cmd.JournalFolder() + "/" + PositionJournal::kLockName;
    ASSERT_EQ(std::remove(lock.c_str()), 0);
    ASSERT_TRUE(MakeFolders(lock).ok);
    const std::size_t sent = cmd.Sim().Received().size();

    const CmdResult status = cmd.Run({"--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_EQ(JsonSteps(status.out)[0], 500) << status.out;
    EXPECT_NE(status.out.find("\"journal\":\"" + cmd.JournalFolder() + "/" +
                              PositionJournal::kJournalName + "\""),
              std::string::npos)
        << status.out;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"move", "1", "10"}, std::vector<std::string>{"home"}}) {
        const CmdResult r = cmd.Run(args);
        EXPECT_EQ(r.status, 6) << args[0];
        EXPECT_EQ(r.err.rfind("steprig-cmd: Positions cannot be recorded: ", 0), 0u) << r.err;
    }
    // With --json the refusal prints its object.
    const CmdResult json = cmd.Run({"--json", "move", "1", "10"});
    EXPECT_EQ(json.status, 6);
    EXPECT_NE(json.out.find("\"result\":\"refused\""), std::string::npos) << json.out;
    EXPECT_EQ(JsonSteps(json.out)[0], 500) << json.out;
    EXPECT_EQ(cmd.Sim().Received().size(), sent) << "nothing may be sent";
}

} // namespace
} // namespace steprig::e2e
