// Every path that moves, through the real port and link against steprig-sim:
// afterwards the journal holds the simulator's motor positions, with nothing
// in flight.
#include "FakeOperator.h"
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
    // False where the simulator's motor stops short of the chunk it was
    // sent once its line falls silent; there the journal holds the link's
    // counters, which count every chunk sent.
    bool motorsExact = true;
};

void Go(CMotion& m, int axis, int steps) {
    m.Go({axis, 1, 0.0, steps, 1, kSpeed});
}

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
         false},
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
        SimRunner sim;
        std::vector<std::string> options = c.simOptions;
        options.push_back("--quiet");
        ASSERT_TRUE(sim.Start(options)) << sim.Output();
        TempFolder state;
        CActuatorTable table;
        table.DeriveLimits();
        for (int i = 0; i < kActuators; ++i)
            table.m_nHome[i] = table.m_nPos[i] = 0;
        table.m_nBacklash[1] = 20;
        CSerialPort port;
        StoppingOperator op;
        CControllerLink link(table, port, op, RealClock());
        CMotion motion(table, link);
        PositionJournal journal(table, op);
        ASSERT_EQ(journal.Open(state.Root()), PositionJournal::Ownership::Owner);
        journal.Assume(table.m_nPos);
        link.SetRecorder(&journal);
        motion.SetRecorder(&journal);
        op.link = &link;
        op.stopAt = c.stopAt;
        SetPortDevice(0, sim.Link());
        ASSERT_TRUE(link.OpenController(0));

        c.run(motion, link);
        link.CloseController();
        SetPortDevice(0, "");
        ASSERT_EQ(sim.Stop(SIGTERM), 0);

        const JournalRead r =
            ReadJournal(ReadBytes(InFolder(state.Root(), PositionJournal::kJournalName)));
        ASSERT_EQ(r.status, JournalStatus::Ok);
        EXPECT_EQ(r.state.axis, -1);
        auto simState = sim.State();
        for (int i = 0; i < kActuators; ++i) {
            if (c.motorsExact) {
                EXPECT_EQ(std::to_string(r.state.pos[i]), simState["pos" + std::to_string(i + 1)])
                    << "actuator " << i + 1;
            }
            EXPECT_EQ(r.state.pos[i], table.m_nPos[i]) << "actuator " << i + 1;
        }
        const std::string log = ReadBytes(InFolder(state.Root(), PositionJournal::kMoveLogName));
        const std::string end = std::string(c.logEnd) + "\n";
        ASSERT_GE(log.size(), end.size());
        EXPECT_EQ(log.substr(log.size() - end.size()), end) << log;
    }
}

} // namespace
} // namespace steprig::test
