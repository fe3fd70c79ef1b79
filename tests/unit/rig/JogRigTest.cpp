// Jogging against the real steprig-sim: a release between chunks, or one
// that lands while the next chunk's record is written (after the jog looked
// at its hold, before the step command), lets no further jog step out; a
// stop ends the jog without the take-up; a hold into a limit stops there
// and says so. Each time the counter equals the simulator's motor and the
// move log has the jog.
#include "JournalFixture.h"
#include "RigHarness.h"
#include "SimRunner.h"
#include "WireLog.h"
#include "link/PortNames.h"
#include "motion/JogChunk.h"
#include "rig/MoveEngine.h"
#include "rig/Rig.h"
#include "script/CommandRunner.h"
#include "script/ServingOperator.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace steprig::test {
namespace {

enum class EndBy { ReleaseBetweenChunks, ReleaseBeforeStepCommand, Stop, Held };

// A disk that releases the jog while it writes the record after it was
// armed: the record of the next chunk, made before its step command.
class ReleasingDisk : public DurableFile {
public:
    FileResult Replace(const std::string& path, const std::string& bytes) override {
        ReleaseIfArmed();
        return DurableFile::Replace(path, bytes);
    }
    FileResult Append(const std::string& bytes) override {
        ReleaseIfArmed();
        return DurableFile::Append(bytes);
    }
    Rig* rig = nullptr;
    bool armed = false;

private:
    void ReleaseIfArmed() {
        if (armed && rig) {
            armed = false;
            rig->ReleaseJog();
        }
    }
};

// Ends the jog as `by` says once `chunks` chunks have finished.
class EndingOperator : public FakeOperator {
public:
    void ShowProgress(int axis, int position) override {
        FakeOperator::ShowProgress(axis, position);
        if (++seen != chunks)
            return;
        if (by == EndBy::ReleaseBetweenChunks)
            rig->ReleaseJog();
        else if (by == EndBy::ReleaseBeforeStepCommand)
            disk->armed = true;
        else if (by == EndBy::Stop)
            rig->RequestStop();
    }
    Rig* rig = nullptr;
    ReleasingDisk* disk = nullptr;
    EndBy by = EndBy::Held;
    int chunks = 0;
    int seen = 0;
};

constexpr int kBacklash = 2;

struct JogRun {
    MoveResult result;
    SentSteps sent;
    int motors[kActuators] = {};
    std::string moveLog;
};

// Jogs actuator #1 up from 0 with backlash +2 and an upper limit `hi`.
JogRun RunJog(int speed, EndBy by, int chunks, int hi) {
    JogRun run;
    SimRunner sim;
    EXPECT_TRUE(sim.Start({})) << sim.Output();
    TempFolder state;
    ReleasingDisk disk;
    CSerialPort port;
    EndingOperator op;
    Rig rig(port, op, RealClock(), &disk);
    op.rig = disk.rig = &rig;
    op.disk = &disk;
    op.by = by;
    op.chunks = chunks;
    rig.m_table.DeriveLimits();
    for (int i = 0; i < kActuators; ++i)
        rig.m_table.m_nHome[i] = rig.m_table.m_nPos[i] = 0;
    rig.m_table.m_nMaxStep[0] = hi;
    rig.m_table.m_nBacklash[0] = kBacklash;
    EXPECT_TRUE(rig.Start(state.Root(), Rig::Doubts::Refuse));
    SetPortDevice(0, sim.Link());
    EXPECT_TRUE(rig.Connect(0));

    rig.PressJog();
    run.result = rig.Jog(0, 1, speed);

    rig.Disconnect();
    ClearPortDevices();
    EXPECT_EQ(sim.Stop(SIGTERM), 0);
    run.sent = StepsSent(LogBytes(sim.Log(), "rx"));
    SimMotors(sim, run.motors);
    run.moveLog = ReadBytes(InFolder(state.Root(), PositionJournal::kMoveLogName));
    return run;
}

struct ReleaseCase {
    const char* name;
    int speed;
    EndBy by;
};

void PrintTo(const ReleaseCase& c, std::ostream* os) {
    *os << c.name;
}

class JogReleaseTest : public ::testing::TestWithParam<ReleaseCase> {};

// Two chunks go out, then the end comes: no third chunk, and the take-up
// only after a release.
TEST_P(JogReleaseTest, NoJogStepAfterTheEnd) {
    const ReleaseCase& c = GetParam();
    const int chunk = JogChunkSteps(c.speed);
    const JogRun run = RunJog(c.speed, c.by, 2, 100000);

    std::vector<std::pair<int, int>> expected = {{0, chunk}, {0, chunk}};
    if (c.by != EndBy::Stop) {
        expected.push_back({0, kBacklash});
        expected.push_back({0, -kBacklash});
    }
    EXPECT_EQ(run.sent.each, expected);
    EXPECT_EQ(run.result.positions[0], 2 * chunk);
    EXPECT_EQ(run.motors[0], 2 * chunk);
    EXPECT_EQ(EndWord(run.result.end), std::string(c.by == EndBy::Stop ? "stopped" : "done"));
    EXPECT_FALSE(run.result.clamped);
    const std::string logged = "Jog  #1 0 -> " + std::to_string(2 * chunk);
    EXPECT_NE(run.moveLog.find(logged), std::string::npos) << run.moveLog;
}

INSTANTIATE_TEST_SUITE_P(
    Ends, JogReleaseTest,
    ::testing::Values(ReleaseCase{"Speed1BetweenChunks", 1, EndBy::ReleaseBetweenChunks},
                      ReleaseCase{"Speed10BetweenChunks", 10, EndBy::ReleaseBetweenChunks},
                      ReleaseCase{"Speed100BetweenChunks", 100, EndBy::ReleaseBetweenChunks},
                      ReleaseCase{"Speed1BeforeStepCommand", 1, EndBy::ReleaseBeforeStepCommand},
                      ReleaseCase{"Speed100BeforeStepCommand", 100,
                                  EndBy::ReleaseBeforeStepCommand},
                      ReleaseCase{"Speed100Stop", 100, EndBy::Stop}),
    [](const auto& info) { return std::string(info.param.name); });

// Held on past the limit: the last chunk is cut to it, the backlash is
// taken up, and the result says where it stopped.
TEST(JogRig, HoldIntoTheLimitStopsThere) {
    const JogRun run = RunJog(100, EndBy::Held, 0, 150);

    EXPECT_EQ(run.sent.each, (std::vector<std::pair<int, int>>{
                                 {0, 66}, {0, 66}, {0, 18}, {0, kBacklash}, {0, -kBacklash}}));
    EXPECT_EQ(run.result.positions[0], 150);
    EXPECT_EQ(run.motors[0], 150);
    EXPECT_EQ(EndWord(run.result.end), std::string("done"));
    EXPECT_TRUE(run.result.clamped);
    ASSERT_EQ(run.result.cuts.size(), 1u);
    EXPECT_EQ(run.result.cuts[0],
              "Actuator #1 stands at its upper limit 150 (150 steps); the jog stopped there.");
}

// A jog on the engine, as the window and serve run it: a script's status
// sees it moving and a script's move is refused as busy while it runs; a
// release from the front end's thread ends it.
TEST(JogRig, OnTheEngineItIsServedLikeAMove) {
    SimRunner sim;
    ASSERT_TRUE(sim.Start({})) << sim.Output();
    TempFolder state;
    CSerialPort port;
    ServingOperator front;
    MoveEngine engine{front};
    Rig rig(port, engine.Operator(), RealClock());
    front.Follow(engine.Shown().table);
    engine.SnapshotBy([&rig] { return rig.Snapshot(); });
    rig.m_table.DeriveLimits();
    for (int i = 0; i < kActuators; ++i)
        rig.m_table.m_nHome[i] = rig.m_table.m_nPos[i] = 0;
    rig.m_table.m_nBacklash[0] = kBacklash;
    // A first run: the homes are certain.
    ASSERT_TRUE(rig.Start(state.Root() + "/state", Rig::Doubts::Refuse));
    SetPortDevice(0, sim.Link());
    ASSERT_TRUE(rig.Connect(0));

    std::string status;
    bool refusedAsBusy = false;
    int chunks = 0;
    // Told on the front end's thread while a chunk's progress is taken.
    front.Progress().Watch([&](int, int, int, int) {
        if (++chunks != 2)
            return;
        RunSettings settings;
        settings.json = true;
        settings.connects = false;
        CommandRunner runner(rig, front, RealClock(), settings, [] { return false; });
        runner.ShowPositionsFrom(&front.Progress());
        runner.StatusFrom(&engine.Shown());
        status = runner.Execute(VerbCommand(Verb::Status)).out;
        refusedAsBusy = !engine.Start([] {});
        rig.ReleaseJog();
    });
    MoveResult result;
    rig.PressJog();
    ASSERT_TRUE(engine.Start([&] { result = rig.Jog(0, 1, 100); }));
    while (engine.Busy()) {
        engine.TakeEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    front.Progress().Watch(nullptr);
    rig.Disconnect();
    ClearPortDevices();
    ASSERT_EQ(sim.Stop(SIGTERM), 0);

    EXPECT_NE(status.find("\"moving\":{\"actuator\":1,"), std::string::npos) << status;
    EXPECT_TRUE(refusedAsBusy);
    EXPECT_EQ(EndWord(result.end), std::string("done"));
    int motors[kActuators] = {};
    SimMotors(sim, motors);
    EXPECT_EQ(motors[0], result.positions[0]);
    EXPECT_EQ(rig.m_table.m_nPos[0], result.positions[0]);
    EXPECT_GE(result.positions[0], 2 * JogChunkSteps(100));
}

} // namespace
} // namespace steprig::test
