// Every path that moves, through the real port and link against steprig-sim:
// afterwards the journal holds the simulator's motor positions, with nothing
// in flight; or, where the controller was lost, the chunk in flight, with the
// motor within it.
#include "FakeOperator.h"
#include "JournalFixture.h"
#include "SimRunner.h"
#include "TempFolder.h"
#include "journal/PositionJournal.h"
#include "link/Clock.h"
#include "link/ControllerLink.h"
#include "link/PortNames.h"
#include "motion/Motion.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

namespace steprig::test {
namespace {

constexpr int kSpeed = 100;

// Asks the link to stop once `stopAt` chunks have finished.
class StoppingOperator : public FakeOperator {
public:
    void ShowProgress(int axis, int position) override {
        FakeOperator::ShowProgress(axis, position);
        if (link && static_cast<int>(m_progress.size()) == stopAt)
            link->RequestStop();
    }
    CControllerLink* link = nullptr;
    int stopAt = 0;
};

struct PathCase {
    const char* name;
    std::vector<std::string> simOptions;
    int stopAt; // 0: no stop
    std::function<void(CMotion&, CControllerLink&)> run;
    const char* logEnd; // how the move log's last line ends
    // True where the controller is lost during a chunk: the journal keeps
    // that chunk in flight, for the next start to ask about.
    bool lost = false;
};

void Go(CMotion& m, int axis, int steps) {
    m.Go({axis, 1, 0.0, steps, 1, kSpeed});
}

// The link, the motion rule and the journal on a steprig-sim of their own,
// the journal in a scratch folder, homes and counters at 0.
struct SimRig {
    explicit SimRig(DurableFile* disk = nullptr)
        : link(table, port, op, RealClock()), motion(table, link), journal(table, op, disk) {
        table.DeriveLimits();
        for (int i = 0; i < kActuators; ++i)
            table.m_nHome[i] = table.m_nPos[i] = 0;
    }
    // Starts the simulator with `options`, takes the journal and connects;
    // `adopt` records the counters first, as a start with no doubt does.
    void Connect(std::vector<std::string> options, bool adopt = false) {
        options.push_back("--quiet");
        ASSERT_TRUE(sim.Start(options)) << sim.Output();
        ASSERT_EQ(journal.Open(state.Root()), PositionJournal::Ownership::Owner);
        if (adopt)
            journal.Adopt(table.m_nPos);
        else
            journal.Assume(table.m_nPos);
        link.SetRecorder(&journal);
        motion.SetRecorder(&journal);
        SetPortDevice(0, sim.Link());
        ASSERT_TRUE(link.OpenController(0));
    }
    // Disconnects and ends the simulator, whose state then is final.
    void End() {
        link.CloseController();
        SetPortDevice(0, "");
        ASSERT_EQ(sim.Stop(SIGTERM), 0);
    }
    int Motor(int k) { return std::stoi(sim.State()["pos" + std::to_string(k + 1)]); }
    std::string JournalPath() const {
        return InFolder(state.Root(), PositionJournal::kJournalName);
    }

    SimRunner sim;
    TempFolder state;
    CActuatorTable table;
    CSerialPort port;
    StoppingOperator op;
    CControllerLink link;
    CMotion motion;
    PositionJournal journal;
};

TEST(JournalSim, EveryPathLeavesTheMotorPositions) {
    const PathCase cases[] = {
        {"GO", {}, 0, [](CMotion& m, CControllerLink&) { Go(m, 0, 250); }, "done"},
        {"GO with backlash", {}, 0, [](CMotion& m, CControllerLink&) { Go(m, 1, 120); }, "done"},
        {"Reset",
         {},
         0,
         [](CMotion& m, CControllerLink&) {
             Go(m, 2, -130);
             Go(m, 3, 40);
             m.HomeReturn(kSpeed);
         },
         "done"},
        {"Read",
         {},
         0,
         [](CMotion& m, CControllerLink&) {
             const int t[kActuators] = {50, -60, 70, -80};
             m.PositionSet(t, kSpeed);
         },
         "done"},
        {"Stop", {}, 2, [](CMotion& m, CControllerLink&) { Go(m, 0, 450); }, "stopped"},
        // Connect (4 bytes), select, direction, speed (7) and the step command
        // (3): the line hangs up on the first status query.
        {"give-up",
         {"--hangup-after", "14"},
         0,
         [](CMotion& m, CControllerLink&) { Go(m, 0, 250); },
         "gave up",
         true},
        // The controller falls silent after one answered status query: in
        // the first chunk or, when that answer was its 0, the second. More
        // answers could carry a slow link's polls to the move's end.
        {"silent controller",
         {"--stop-after", "1"},
         0,
         [](CMotion& m, CControllerLink&) { Go(m, 0, 250); },
         "gave up",
         true},
        {"EXIT with the home return",
         {},
         0,
         [](CMotion& m, CControllerLink& l) {
             Go(m, 0, 150);
             m.HomeReturn(kSpeed, "EXIT");
             l.CloseController();
         },
         "done"},
        {"EXIT without it",
         {},
         0,
         [](CMotion& m, CControllerLink& l) {
             Go(m, 3, -150);
             l.CloseController();
         },
         "done"},
    };
    for (const PathCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimRig rig;
        rig.table.m_nBacklash[1] = 20;
        rig.op.link = &rig.link;
        rig.op.stopAt = c.stopAt;
        ASSERT_NO_FATAL_FAILURE(rig.Connect(c.simOptions));
        c.run(rig.motion, rig.link);
        ASSERT_NO_FATAL_FAILURE(rig.End());

        const JournalRead r = ReadJournal(ReadBytes(rig.JournalPath()));
        ASSERT_EQ(r.status, JournalStatus::Ok);
        if (c.lost) {
            ASSERT_EQ(r.state.axis, 0);
            const int motor = rig.Motor(0);
            EXPECT_LE(r.state.from, motor);
            EXPECT_GE(r.state.to, motor);
            EXPECT_EQ(r.state.to - r.state.from, 100);
        } else {
            EXPECT_EQ(r.state.axis, -1);
            for (int i = 0; i < kActuators; ++i) {
                EXPECT_EQ(r.state.pos[i], rig.Motor(i)) << "actuator " << i + 1;
                EXPECT_EQ(r.state.pos[i], rig.table.m_nPos[i]) << "actuator " << i + 1;
            }
        }
        const std::string log =
            ReadBytes(InFolder(rig.state.Root(), PositionJournal::kMoveLogName));
        const std::string end = std::string(c.logEnd) + "\n";
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
    }
}

// The disk fails during a move: no step command goes out that the journal
// does not hold, the move ends as a stop ends it, the connection stays, and
// journal, counters and motor agree. Every record's place in a move is
// tried: the first chunk, one in the middle, the last chunk's done record.
TEST(JournalSim, FailedRecordStopsTheMove) {
    for (const int writes : {0, 1, 2, 3}) {
        SCOPED_TRACE("writes before the failure: " + std::to_string(writes));
        FailingDisk disk;
        SimRig rig(&disk);
        ASSERT_NO_FATAL_FAILURE(rig.Connect({}));
        disk.writesLeft = writes;
        // 250 steps: in flight 0-100, 100-200, 200-250, done at 250.
        Go(rig.motion, 0, 250);
        EXPECT_TRUE(rig.link.IsConnected());
        EXPECT_FALSE(rig.journal.WriteFailure().empty());
        ASSERT_EQ(rig.op.m_messages.size(), 1u);
        // Only the last record's failure comes after the target was reached.
        EXPECT_EQ(rig.op.m_messages[0],
                  std::string("Positions cannot be recorded: positions.journal: No space left "
                              "on device\n") +
                      (writes == 3 ? "The actuator reached its target; its position could not "
                                     "be recorded."
                                   : "The move was stopped."));
        ASSERT_NO_FATAL_FAILURE(rig.End());
        const int motor = rig.Motor(0);
        const int expected[] = {0, 100, 200, 250};
        EXPECT_EQ(motor, expected[writes]);
        EXPECT_EQ(rig.table.m_nPos[0], motor);
        if (writes == 0) {
            EXPECT_EQ(FileSize(rig.JournalPath()), 0) << "nothing written, nothing sent";
            continue;
        }
        const JournalRead r = ReadJournal(ReadBytes(rig.JournalPath()));
        ASSERT_EQ(r.status, JournalStatus::Ok);
        // The last record written names the chunk in flight, which ended.
        ASSERT_EQ(r.state.axis, 0);
        EXPECT_EQ(r.state.to, motor);
    }
}

// A record that lands but is reported failed: the chunk it names never
// goes out, and the journal ends saying so, the motor's position with
// nothing in flight, so that the next start (and an accept) takes where the
// motor stands, not the end of a chunk never sent.
TEST(JournalSim, RecordThatLandsButFailsCountsNoChunk) {
    for (const int writes : {0, 1, 2}) {
        SCOPED_TRACE("writes before the failure: " + std::to_string(writes));
        LandingDisk disk;
        SimRig rig(&disk);
        ASSERT_NO_FATAL_FAILURE(rig.Connect({}, true));
        // 250 steps: in flight 0-100, 100-200, 200-250, done at 250.
        disk.failFrom = writes;
        Go(rig.motion, 0, 250);
        EXPECT_FALSE(rig.journal.WriteFailure().empty());
        ASSERT_NO_FATAL_FAILURE(rig.End());
        const int motor = rig.Motor(0);
        const int expected[] = {0, 100, 200};
        EXPECT_EQ(motor, expected[writes]);
        EXPECT_EQ(rig.table.m_nPos[0], motor);
        const JournalRead r = ReadSavedJournal(rig.state.Root());
        ASSERT_EQ(r.status, JournalStatus::Ok) << r.reason;
        EXPECT_EQ(r.state.pos[0], motor);
        EXPECT_EQ(r.state.axis, -1) << "a chunk in flight " << r.state.from << " -> " << r.state.to;
    }
}

} // namespace
} // namespace steprig::test
