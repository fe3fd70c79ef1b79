// Random runs of moves, give-ups, failed records, damaged journals, changed
// tables, defines and ended programs against steprig-sim: after every step
// no front end claims a position the motors do not hold.
#include "RigHarness.h"
#include "journal/PositionJournal.h"
#include "link/PortNames.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <random>

namespace steprig::test {
namespace {

// The operator knows only what the program tells: it takes positions that
// are put to it without a reason to doubt them, and no others.
class HonestOperator : public FakeOperator {
public:
    // Accepts only a question that begins "When Steprig last ended" and holds at most one line
    // break (the first and last '\n' coincide, or there is none); every other question is answered
    // No.
    bool AskYesNo(const std::string& text) override {
        FakeOperator::AskYesNo(text);
        return text.rfind("When Steprig last ended", 0) == 0 && text.find('\n') == text.rfind('\n');
    }
};

// Keeps one state folder, simulator, table, disk and program across a seed's steps; the true motor
// position is `base` plus the current simulator's count.
struct Harness {
    TempFolder dir;
    std::string folder = dir.Path("state") + "/Steprig";
    std::unique_ptr<SimRunner> sim;
    int base[kActuators] = {}; // where the motors stood when `sim` began
    CActuatorTable table = WideTable();
    SwitchedDisk disk;
    std::unique_ptr<Program> program;
    HonestOperator honest;
    bool window = false;

    // The old simulator's counts go into `base` before it is stopped, so the truth stays
    // continuous when a fresh simulator takes over port 0; `after` is passed as the hang-up count
    // only when `hangsUp` is set.
    void NewSim(bool hangsUp, int after) {
        if (sim) {
            int motors[kActuators];
            SimMotors(*sim, motors);
            for (int k = 0; k < kActuators; ++k)
                base[k] += motors[k];
            sim->Stop(SIGTERM);
        }
        sim = std::make_unique<SimRunner>();
        std::vector<std::string> options = {"--quiet"};
        if (hangsUp)
            options.insert(options.end(), {"--hangup-after", std::to_string(after)});
        ASSERT_TRUE(sim->Start(options)) << sim->Output();
        SetPortDevice(0, sim->Link());
    }
    void Truth(int out[kActuators]) const {
        SimMotors(*sim, out);
        for (int k = 0; k < kActuators; ++k)
            out[k] += base[k];
    }
    // The old program is destroyed before the new one is built, so two never share the folder;
    // `window` then picks how later moves are issued.
    void NewProgram(bool asWindow) {
        program.reset();
        program = std::make_unique<Program>(
            table, asWindow ? Rig::Doubts::Ask : Rig::Doubts::Refuse, &disk, &honest);
        window = asWindow;
        program->Start(folder);
    }
    // Returns "" when every claim holds; otherwise the false claims, headed by the step name.
    std::string Check(const std::string& step) {
        int truth[kActuators];
        Truth(truth);
        std::vector<Claim> claims;
        if (program) {
            claims = RecordClaims(program->rig, "record");
            int code = 0;
            for (const Claim& c : StatusClaims(program->rig, program->script, &code))
                claims.push_back(c);
        } else {
            // With no program running, the claims checked are those of a fresh Refuse start and of
            // the files in the folder.
            Program next(table, Rig::Doubts::Refuse);
            next.Start(folder);
            claims = RecordClaims(next.rig, "next start");
            for (const Claim& c : FileClaims(folder))
                claims.push_back(c);
        }
        const std::string wrong = FalseClaims(claims, truth);
        return wrong.empty() ? "" : "after " + step + ":\n" + wrong;
    }
};

TEST(CertaintyProperty, NoFrontEndClaimsAFalsePosition) {
    // Fixed seeds make each run repeatable: six seeds of 14 steps each.
    for (unsigned seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rnd(seed);
        const auto pick = [&](int n) { return static_cast<int>(rnd() % n); };
        Harness h;
        h.NewSim(false, 0);
        h.NewProgram(true);
        std::string history;
        for (int step = 0; step < 14; ++step) {
            std::string name;
            // Eight outcomes: 0 to 2 move (three chances in eight), 3 hangs up, 4 fails a record,
            // 5 ends and damages, 6 ends, 7 defines.
            switch (pick(8)) {
            case 0:
            case 1:
            case 2: {
                if (!h.program)
                    h.NewProgram(pick(2) == 0);
                const int k = pick(kActuators);
                // pick(401) gives 0..400, so steps run from -200 to 200.
                const int steps = pick(401) - 200;
                name = "move #" + std::to_string(k + 1) + " " + std::to_string(steps);
                // A window drives the rig directly after Connect; otherwise the move goes through
                // the command path.
                if (h.window) {
                    if (h.program->rig.Connect(0))
                        h.program->rig.Go({k, 1, 0.0, steps, 1, 100});
                } else {
                    h.program->Run(MoveCommand(k, steps));
                }
                break;
            }
            case 3:
                name = "a controller that hangs up";
                // The new simulator hangs up after 14 to 53 bytes.
                h.NewSim(true, 14 + pick(40));
                break;
            case 4:
                name = "a record that fails";
                if (!h.program)
                    h.NewProgram(true);
                // The failure is set only around this one move, so just its records fail.
                h.disk.failWith = "positions.journal: No space left on device";
                if (h.program->rig.Connect(0))
                    h.program->rig.Go({pick(kActuators), 1, 0.0, 150, 1, 100});
                h.disk.failWith.clear();
                break;
            case 5: {
                name = "the program ended, the journal damaged or the table changed";
                h.program.reset();
                h.window = false;
                const std::string path = InFolder(h.folder, PositionJournal::kJournalName);
                std::string bytes = ReadBytes(path);
                // 0 flips one bit of a random journal byte, 1 appends bytes, 2 changes one
                // backlash; an empty journal with 0 falls through to the table change.
                const int what = pick(3);
                if (what == 0 && !bytes.empty())
                    bytes[pick(static_cast<int>(bytes.size()))] ^= 0x10;
                else if (what == 1)
                    bytes += "cut";
                else
                    h.table.m_nBacklash[pick(kActuators)] ^= 5;
                // Cases 0 and 1 write the journal back; with an empty journal and 0 this rewrites
                // it unchanged.
                if (what < 2)
                    WriteBytes(path, bytes);
                break;
            }
            case 6:
                name = "the program ended";
                h.program.reset();
                h.window = false;
                break;
            default: {
                // The operator measured one actuator and says where it is.
                if (!h.program)
                    h.NewProgram(pick(2) == 0);
                int truth[kActuators];
                h.Truth(truth);
                const int k = pick(kActuators);
                name = "define #" + std::to_string(k + 1);
                std::string why;
                // The define uses the simulator's true position, so it should clear doubt without
                // adding a false claim; the reason is not checked.
                h.program->rig.Define(k, truth[k], &why);
                break;
            }
            }
            // A healthy controller after each give-up, as on the right port.
            if (!h.sim->Running() || h.sim->State()["hung_up"] == "1")
                h.NewSim(false, 0);
            // The step list is printed with any failure so the run can be followed.
            history += name + "\n";
            const std::string wrong = h.Check(name);
            EXPECT_EQ(wrong, "") << history;
            // Later steps would build on a state already wrong, so the seed stops here.
            if (!wrong.empty())
                break;
        }
        // With no program left, the final check covers the files and the next start.
        h.program.reset();
        EXPECT_EQ(h.Check("the end"), "");
    }
}

} // namespace
} // namespace steprig::test
