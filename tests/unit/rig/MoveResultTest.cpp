// Each way a request of the rig ends, against the real simulator: the result
// says how, where the actuators stand, the targets and what the operator was
// told, and the exit code and the move log follow from it; then what a
// script is told when the last record of a move fails.
#include "JournalFixture.h"
#include "SimRunner.h"
#include "link/PortNames.h"
#include "rig/Rig.h"
#include "script/CommandRunner.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>

namespace steprig::test {
namespace {

// An operator that asks the move to stop once its first chunk has finished.
class StoppingOperator : public FakeOperator {
public:
    void ShowProgress(int axis, int position) override {
        FakeOperator::ShowProgress(axis, position);
        if (rig && stopAtFirst)
            rig->RequestStop();
    }
    Rig* rig = nullptr;
    bool stopAtFirst = false;
};

struct EndCase {
    const char* name;
    std::vector<std::string> simOptions;
    int writesLeft; // journal records that succeed; -1: all
    bool stop;
    int target;
    Rig::Limits limits;
    MoveEnd end;
    Refusal refusal;
    int exitCode;
    int position; // actuator 1 afterwards
    bool reached;
    const char* message; // the start of the first message; "" for none
    const char* logged;  // in the move log's line; "" for no line
};

void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

// 250 steps: chunks in flight 0-100, 100-200, 200-250, then done at 250.
const EndCase kEnds[] = {
    {"Done",
     {},
     -1,
     false,
     250,
     Rig::Limits::Refuse,
     MoveEnd::Done,
     Refusal::None,
     0,
     250,
     true,
     "",
     "0 -> 250  250 steps  done"},
    {"Stopped",
     {},
     -1,
     true,
     250,
     Rig::Limits::Refuse,
     MoveEnd::Stopped,
     Refusal::None,
     3,
     100,
     false,
     "",
     "0 -> 100  100 steps  stopped"},
    // The connect bytes, select, direction, speed and the first step command
    // go out; then the line dies.
    {"GaveUp",
     {"--hangup-after", "14"},
     -1,
     false,
     250,
     Rig::Limits::Refuse,
     MoveEnd::GaveUp,
     Refusal::None,
     2,
     100,
     false,
     "The controller on COM1 does not answer.\n",
     "gave up"},
    {"NotRecordedMidMove",
     {},
     1,
     false,
     250,
     Rig::Limits::Refuse,
     MoveEnd::NotRecorded,
     Refusal::None,
     6,
     100,
     false,
     "Positions cannot be recorded: positions.journal: No space left on device\nThe move was "
     "stopped.",
     "0 -> 100  100 steps  not recorded"},
    {"NotRecordedAtTheEnd",
     {},
     3,
     false,
     250,
     Rig::Limits::Refuse,
     MoveEnd::NotRecorded,
     Refusal::None,
     6,
     250,
     true,
     "Positions cannot be recorded: positions.journal: No space left on device\nThe actuator "
     "reached its target; its position could not be recorded.",
     "0 -> 250  250 steps  reached, not recorded"},
    {"NothingRecorded",
     {},
     0,
     false,
     250,
     Rig::Limits::Refuse,
     MoveEnd::NotRecorded,
     Refusal::None,
     6,
     0,
     false,
     "Positions cannot be recorded: ",
     "nothing sent  0 steps"},
    {"RefusedBeyondALimit",
     {},
     -1,
     false,
     301,
     Rig::Limits::Refuse,
     MoveEnd::Refused,
     Refusal::BeyondLimit,
     1,
     0,
     false,
     "",
     ""},
    {"ClampedToALimit",
     {},
     -1,
     false,
     400,
     Rig::Limits::Clamp,
     MoveEnd::Done,
     Refusal::None,
     0,
     300,
     true,
     "",
     "0 -> 300  300 steps  done"},
};

class MoveResultTest : public ::testing::TestWithParam<EndCase> {
protected:
    void TearDown() override { ClearPortDevices(); }
};

TEST_P(MoveResultTest, SaysHowTheRequestEnded) {
    const EndCase& c = GetParam();
    SimRunner sim;
    ASSERT_TRUE(sim.Start(c.simOptions)) << sim.Output();
    TempFolder state;
    FailingDisk disk;
    CSerialPort port;
    StoppingOperator op;
    Rig rig(port, op, RealClock(), &disk);
    op.rig = &rig;
    rig.m_table.DeriveLimits();
    for (int i = 0; i < kActuators; ++i)
        rig.m_table.m_nHome[i] = rig.m_table.m_nPos[i] = 0;
    rig.m_table.m_nMaxStep[0] = 300;
    rig.m_table.m_nBacklash[0] = 0;
    ASSERT_TRUE(rig.Start(state.Root(), Rig::Doubts::Refuse));
    SetPortDevice(0, sim.Link());
    ASSERT_TRUE(rig.Connect(0));
    disk.writesLeft = c.writesLeft;
    op.stopAtFirst = c.stop;

    const MoveResult r = rig.Go({0, 1, 0, c.target, 0, 100}, c.limits);

    EXPECT_EQ(EndWord(r.end), std::string(EndWord(c.end)));
    EXPECT_EQ(r.refusal, c.refusal);
    EXPECT_EQ(ExitCodeOf(r), c.exitCode);
    EXPECT_EQ(r.positions[0], c.position);
    EXPECT_EQ(r.positions[0], rig.m_table.m_nPos[0]);
    EXPECT_EQ(r.targets[0], std::min(c.target, 300));
    EXPECT_EQ(r.reached, c.reached);
    EXPECT_EQ(r.clamped, c.limits == Rig::Limits::Clamp && c.target > 300);
    EXPECT_EQ(r.end != MoveEnd::Done, !r.why.empty());
    if (c.message[0]) {
        ASSERT_FALSE(r.messages.empty());
        EXPECT_EQ(r.messages[0].rfind(c.message, 0), 0u) << r.messages[0];
    } else {
        EXPECT_TRUE(r.messages.empty()) << r.messages[0];
    }
    if (c.refusal == Refusal::BeyondLimit) {
        EXPECT_EQ(r.why[0], "Actuator #1: the target 301 (301 steps) lies beyond its upper limit "
                            "300 (300 steps).");
        EXPECT_EQ(r.why.back(), "Nothing was sent.");
    }
    rig.Disconnect();
    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    // The motor stands where the result says.
    if (c.end != MoveEnd::GaveUp) {
        EXPECT_EQ(std::stoi(sim.State()["pos1"]), c.position);
    }
    const std::string log = ReadBytes(InFolder(state.Root(), PositionJournal::kMoveLogName));
    if (c.logged[0])
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
    else
        EXPECT_EQ(log, "");
}

INSTANTIATE_TEST_SUITE_P(Ends, MoveResultTest, ::testing::ValuesIn(kEnds),
                         [](const auto& info) { return std::string(info.param.name); });

// A script whose move reached its target but whose last record failed is
// told so, reason and consequence on two lines, exit 6, and its --json
// answer says where the actuator stands.
TEST(MoveResultScript, LastRecordFailedSaysTheTargetWasReached) {
    SimRunner sim;
    ASSERT_TRUE(sim.Start({})) << sim.Output();
    TempFolder state;
    FailingDisk disk;
    CSerialPort port;
    ScriptOperator op;
    Rig rig(port, op, RealClock(), &disk);
    rig.m_table.DeriveLimits();
    for (int i = 0; i < kActuators; ++i)
        rig.m_table.m_nHome[i] = rig.m_table.m_nPos[i] = 0;
    rig.m_table.m_nBacklash[0] = 0;
    // A first run: the state folder is made by the start, so the homes are
    // certain.
    ASSERT_TRUE(rig.Start(state.Root() + "/state", Rig::Doubts::Refuse));
    SetPortDevice(0, sim.Link());
    RunSettings settings;
    settings.speed = 100;
    settings.json = true;
    CommandRunner runner(rig, op, RealClock(), settings, [] { return false; });
    Command move;
    move.verb = Verb::Move;
    move.steps = 250;
    disk.writesLeft = 3;

    const CommandResult r = runner.Execute(move);
    rig.Disconnect();
    ClearPortDevices();

    EXPECT_EQ(r.exitCode, kExitNotRecorded);
    EXPECT_EQ(r.err, "Positions cannot be recorded: positions.journal: No space left on device\n"
                     "The actuator reached its target; its position could not be recorded.\n");
    EXPECT_NE(r.out.find("\"steps\":250,"), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\"result\":\"not recorded\""), std::string::npos) << r.out;
    ASSERT_EQ(sim.Stop(SIGTERM), 0);
    EXPECT_EQ(sim.State()["pos1"], "250");
}

} // namespace
} // namespace steprig::test
