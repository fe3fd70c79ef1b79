// Each way a position used to be reported as certain without proof, run
// against steprig-sim: afterwards no front end claims a position the motor
// does not hold.
#include "RigHarness.h"
#include "SimStateCheck.h"
#include "cmd/RigList.h"
#include "journal/PositionJournal.h"
#include "link/PortNames.h"
#include "script/MoveProgress.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace steprig::test {
namespace {

class CertaintyTest : public testing::Test {
protected:
    void TearDown() override { SetPortDevice(0, ""); }

    std::string Folder() const { return m_dir.Path("state") + "/Steprig"; }
    std::string JournalFile() const { return InFolder(Folder(), PositionJournal::kJournalName); }
    void StartSim(SimRunner& sim, std::vector<std::string> options = {}) {
        options.push_back("--quiet");
        ASSERT_TRUE(sim.Start(options)) << sim.Output();
        SetPortDevice(0, sim.Link());
    }
    // Every claim of `p` and of a status through it holds for the motors.
    void ExpectTruthful(Program& p, const SimRunner& sim, int statusCode) {
        int truth[kActuators];
        SimMotors(sim, truth);
        int code = -1;
        std::vector<Claim> claims = RecordClaims(p.rig, "record");
        for (const Claim& c : StatusClaims(p.rig, p.script, &code))
            claims.push_back(c);
        EXPECT_EQ(claims.size(), 8u);
        EXPECT_EQ(FalseClaims(claims, truth), "");
        EXPECT_EQ(code, statusCode);
    }
    // After the last program ended: the files and the next start.
    void ExpectFilesTruthful(const CActuatorTable& table, const SimRunner& sim) {
        int truth[kActuators];
        SimMotors(sim, truth);
        Program next(table, Rig::Doubts::Refuse);
        ASSERT_TRUE(next.Start(Folder()));
        std::vector<Claim> claims = RecordClaims(next.rig, "next start");
        for (const Claim& c : FileClaims(Folder()))
            claims.push_back(c);
        EXPECT_EQ(FalseClaims(claims, truth), "");
    }
    std::string MoveLog() const {
        return ReadBytes(InFolder(Folder(), PositionJournal::kMoveLogName));
    }

    TempFolder m_dir;
    SimRunner m_sim;
};

TEST_F(CertaintyTest, DamagedJournalIsDoubtUntilDefined) {
    const CActuatorTable table = WideTable();
    StartSim(m_sim);
    {
        Program cmd(table, Rig::Doubts::Refuse);
        ASSERT_TRUE(cmd.Start(Folder()));
        EXPECT_EQ(cmd.Run(MoveCommand(0, 1900)).exitCode, kExitDone);
        cmd.rig.Disconnect();
    }
    // One digit of the last record changed: its checksum no longer holds.
    std::string bytes = ReadBytes(JournalFile());
    const std::size_t digit = bytes.find("1900");
    ASSERT_NE(digit, std::string::npos);
    bytes[digit] = '2';
    WriteBytes(JournalFile(), bytes);

    const std::string sent = m_sim.State()["steps_cmds"];
    {
        Program window(table, Rig::Doubts::Ask);
        window.window.m_answer = false;
        ASSERT_TRUE(window.Start(Folder()));
        ASSERT_EQ(window.window.m_questions.size(), 1u);
        EXPECT_NE(window.window.m_questions[0].find("could not be read"), std::string::npos);
        ExpectTruthful(window, m_sim, kExitInDoubt);
        // The window's scripts are refused with the reason, nothing sent.
        const CommandResult refused = window.Run(MoveCommand(0, 100));
        EXPECT_EQ(refused.exitCode, kExitInDoubt);
        EXPECT_NE(refused.err.find("could not be read"), std::string::npos);
        EXPECT_EQ(m_sim.State()["steps_cmds"], sent);
        // The window itself still moves; the doubt outlives its records.
        ASSERT_TRUE(window.rig.Connect(0));
        window.rig.Go({0, 1, 0.0, 100, 1, 100});
        window.rig.Disconnect();
        ExpectTruthful(window, m_sim, kExitInDoubt);
    }
    ExpectFilesTruthful(table, m_sim);

    Program cmd(table, Rig::Doubts::Refuse);
    ASSERT_TRUE(cmd.Start(Folder()));
    const CommandResult plain = cmd.Run(VerbCommand(Verb::Status));
    EXPECT_EQ(plain.exitCode, kExitInDoubt);
    EXPECT_NE(plain.err.find("could not be read"), std::string::npos);
    Command define = VerbCommand(Verb::Define);
    define.steps = 2000;
    EXPECT_EQ(cmd.Run(define).exitCode, kExitDone);
    // The damage left all four in doubt: the define clears one.
    EXPECT_TRUE(cmd.rig.Certainty(0).certain);
    EXPECT_FALSE(cmd.rig.Certainty(1).certain);
    ExpectTruthful(cmd, m_sim, kExitInDoubt);
    EXPECT_EQ(cmd.Run(VerbCommand(Verb::Accept)).exitCode, kExitDone);
    ExpectTruthful(cmd, m_sim, kExitDone);
    EXPECT_EQ(cmd.Run(MoveCommand(0, 100)).exitCode, kExitDone);
    ExpectTruthful(cmd, m_sim, kExitDone);
    EXPECT_EQ(cmd.rig.m_table.m_nPos[0], 2100);
    EXPECT_NE(MoveLog().find("Define #1 at 2000  nothing sent  0 steps  done"), std::string::npos)
        << MoveLog();
    EXPECT_NE(MoveLog().find("Accept  nothing sent  0 steps  done"), std::string::npos);
}

TEST_F(CertaintyTest, WindowStartedWhileAnotherRecordsKnowsNothingUntilConnect) {
    const CActuatorTable table = WideTable();
    StartSim(m_sim);
    auto cmd = std::make_unique<Program>(table, Rig::Doubts::Refuse);
    ASSERT_TRUE(cmd->Start(Folder()));
    EXPECT_EQ(cmd->Run(MoveCommand(0, 3000)).exitCode, kExitDone);

    Program window(table, Rig::Doubts::Ask);
    ASSERT_TRUE(window.Start(Folder()));
    ExpectTruthful(window, m_sim, kExitInDoubt);
    Command save = VerbCommand(Verb::Save);
    save.file = m_dir.Path("saved.txt");
    const CommandResult saved = window.Run(save);
    EXPECT_EQ(saved.exitCode, kExitInDoubt);
    EXPECT_NE(saved.err.find("Another Steprig is recording"), std::string::npos);
    EXPECT_FALSE(PathExists(save.file));

    cmd->rig.Disconnect();
    cmd.reset();
    // Once the journal is its own, the window takes it as certain.
    ASSERT_TRUE(window.rig.Connect(0));
    window.rig.Disconnect();
    ExpectTruthful(window, m_sim, kExitDone);
    EXPECT_EQ(window.rig.m_table.m_nPos[0], 3000);
}

// A narrower config.txt puts in doubt the actuator that cannot stand where
// the journal says, and only that one; nothing resets the others.
TEST_F(CertaintyTest, NarrowedTableIsDoubtForThatActuatorAlone) {
    CActuatorTable wide = WideTable();
    for (int k = 0; k < kActuators; ++k) {
        wide.m_dMin[k] = -50;
        wide.m_dMax[k] = 50;
    }
    wide.DeriveLimits();
    CActuatorTable narrow = wide;
    narrow.m_dMin[0] = -1;
    narrow.m_dMax[0] = 1;
    narrow.m_nRange[0] = 2000;
    narrow.DeriveLimits();
    StartSim(m_sim);
    {
        Program cmd(wide, Rig::Doubts::Refuse);
        ASSERT_TRUE(cmd.Start(Folder()));
        EXPECT_EQ(cmd.Run(MoveCommand(0, 1200)).exitCode, kExitDone);
        EXPECT_EQ(cmd.Run(MoveCommand(1, 200)).exitCode, kExitDone);
        cmd.rig.Disconnect();
    }
    for (int attempt = 0; attempt < 2; ++attempt) {
        SCOPED_TRACE(attempt);
        Program cmd(narrow, Rig::Doubts::Refuse);
        ASSERT_TRUE(cmd.Start(Folder()));
        EXPECT_FALSE(cmd.rig.Certainty(0).certain);
        for (int k = 1; k < kActuators; ++k)
            EXPECT_TRUE(cmd.rig.Certainty(k).certain) << k;
        ExpectTruthful(cmd, m_sim, kExitInDoubt);
        const CommandResult accepted = cmd.Run(MoveCommand(1, 100), true);
        EXPECT_EQ(accepted.exitCode, kExitInDoubt);
        EXPECT_NE(accepted.err.find("outside its limits -1000 ... 1000"), std::string::npos)
            << accepted.err;
        Command define = VerbCommand(Verb::Define);
        define.steps = 1200;
        EXPECT_EQ(cmd.Run(define).exitCode, kExitBadRequest);
        ExpectTruthful(cmd, m_sim, kExitInDoubt);
    }
    ExpectFilesTruthful(narrow, m_sim);
    // The table restored: all four certain where they stand.
    Program cmd(wide, Rig::Doubts::Refuse);
    ASSERT_TRUE(cmd.Start(Folder()));
    ExpectTruthful(cmd, m_sim, kExitDone);
    EXPECT_EQ(cmd.rig.m_table.m_nPos[1], 200);
}

// A give-up on a port where nothing answers leaves the chunk in doubt; the
// doubt follows the counter through the moves on the right port, is asked
// about after the give-up and at Connect, and refuses scripts with the range
// as it stands now.
TEST_F(CertaintyTest, GiveUpStaysInDoubtOnTheRightPort) {
    const CActuatorTable table = WideTable();
    Program window(table, Rig::Doubts::Ask);
    window.window.m_answer = false;
    ASSERT_TRUE(window.Start(Folder()));
    {
        SimRunner wrong;
        // Connect (4 bytes), select, direction, speed (7) and the step
        // command (3): the line hangs up on the first status query.
        StartSim(wrong, {"--hangup-after", "14"});
        ASSERT_TRUE(window.rig.Connect(0));
        window.rig.Go({0, 1, 0.0, 500, 1, 100});
        ASSERT_FALSE(window.rig.IsConnected());
        EXPECT_FALSE(window.rig.AskAboutDoubts());
        ASSERT_EQ(window.window.m_questions.size(), 1u);
        EXPECT_NE(window.window.m_questions[0].find("it stands between 0 and 100"),
                  std::string::npos)
            << window.window.m_questions[0];
    }
    StartSim(m_sim);
    ASSERT_TRUE(window.rig.Connect(0));
    EXPECT_EQ(window.window.m_questions.size(), 2u);
    window.rig.HomeReturn(100, "EXIT");
    window.rig.Disconnect();
    ExpectTruthful(window, m_sim, kExitInDoubt);
    const CommandResult refused = window.Run(MoveCommand(0, 10));
    EXPECT_EQ(refused.exitCode, kExitInDoubt);
    EXPECT_NE(refused.err.find("between -100 and 0"), std::string::npos) << refused.err;
}

// Moves made without recording leave the journal stale: the running
// program's status, rigs through it and every later start say so until the
// operator defines or accepts the positions.
TEST_F(CertaintyTest, UnrecordedMovesSayTheJournalIsStale) {
    const CActuatorTable table = WideTable();
    StartSim(m_sim);
    {
        Program first(table, Rig::Doubts::Refuse);
        ASSERT_TRUE(first.Start(Folder()));
    }
    // Another program holds the lock, without Steprig's mark.
    const int held = ::open(InFolder(Folder(), PositionJournal::kLockName).c_str(), O_RDWR);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    {
        Program window(table, Rig::Doubts::Ask);
        ASSERT_TRUE(window.Start(Folder()));
        ASSERT_TRUE(window.rig.MoveRefusal().empty());
        ASSERT_TRUE(window.rig.Connect(0));
        window.rig.Go({0, 1, 0.0, 500, 1, 100});
        window.rig.Disconnect();
        ::close(held); // the lock repaired
        ExpectTruthful(window, m_sim, kExitInDoubt);
        const CommandResult plain = window.Run(VerbCommand(Verb::Status));
        EXPECT_EQ(plain.exitCode, kExitInDoubt);
        EXPECT_NE(plain.err.find("the journal is stale"), std::string::npos) << plain.err;
        RigView served;
        served.answered = true;
        served.servedNotes = {kUnrecorded};
        EXPECT_NE(Certainty(served).find("stale"), std::string::npos);
    }
    // The program that moved has ended; the next ones own the journal.
    ExpectFilesTruthful(table, m_sim);
    {
        Program window(table, Rig::Doubts::Ask);
        window.window.m_answer = false;
        ASSERT_TRUE(window.Start(Folder()));
        ASSERT_EQ(window.window.m_questions.size(), 1u);
        EXPECT_NE(window.window.m_questions[0].find("stale"), std::string::npos);
    }
    {
        Program cmd(table, Rig::Doubts::Refuse);
        ASSERT_TRUE(cmd.Start(Folder()));
        const CommandResult plain = cmd.Run(VerbCommand(Verb::Status));
        EXPECT_EQ(plain.exitCode, kExitInDoubt);
        EXPECT_NE(plain.err.find("the journal is stale"), std::string::npos) << plain.err;
        EXPECT_EQ(cmd.Run(MoveCommand(0, 100)).exitCode, kExitInDoubt);
        Command define = VerbCommand(Verb::Define);
        define.steps = 500;
        EXPECT_EQ(cmd.Run(define).exitCode, kExitDone);
        EXPECT_EQ(cmd.Run(VerbCommand(Verb::Accept)).exitCode, kExitDone);
        ExpectTruthful(cmd, m_sim, kExitDone);
    }
    Program later(table, Rig::Doubts::Refuse);
    ASSERT_TRUE(later.Start(Folder()));
    EXPECT_TRUE(later.rig.PositionDoubts().empty());
}

// A status taken while a move runs names the move and the chunk on its way;
// "certain" speaks of the actuators that stand still.
class StatusTaker : public ScriptOperator {
public:
    void BeginWait() override { progress.Begin(rig->m_table.m_nPos); }
    void ShowProgress(int axis, int position) override {
        progress.Progress(axis, position, 0);
        if (++chunks != 3)
            return;
        RunSettings settings;
        settings.json = true;
        settings.connects = false;
        CommandRunner runner(*rig, *this, RealClock(), settings, [] { return false; });
        runner.ShowPositionsFrom(&progress);
        status = runner.Execute(VerbCommand(Verb::Status));
    }
    void EndWait() override { progress.End(); }
    Rig* rig = nullptr;
    MoveProgress progress;
    int chunks = 0;
    CommandResult status;
};

TEST_F(CertaintyTest, StatusDuringAMoveSaysWhatMoves) {
    StartSim(m_sim);
    CSerialPort port;
    StatusTaker op;
    Rig rig(port, op, RealClock());
    op.rig = &rig;
    rig.m_table = WideTable();
    ASSERT_TRUE(rig.Start(Folder(), Rig::Doubts::Refuse));
    ASSERT_TRUE(rig.Connect(0));
    rig.Go({0, 1, 0.0, 1000, 1, 100});
    rig.Disconnect();
    EXPECT_EQ(op.status.exitCode, kExitDone);
    const std::string& out = op.status.out;
    EXPECT_NE(out.find("\"moving\":{\"actuator\":1,\"from\":0,\"to\":1000,\"chunk\":[200,300]}"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("\"steps\":300,\"units\":0.3,\"unit\":\"\",\"min\":0,\"max\":100000,"
                       "\"home\":0,\"per_step\":0.001,\"certain\":false,\"range\":[200,300]"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("],\"certain\":true"), std::string::npos) << out;
}

} // namespace
} // namespace steprig::test
