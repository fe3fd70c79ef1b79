// Move time against the protocol's floor, and the processor share of a long
// move, through the real serial port and controller link against steprig-sim
// pacing its line like 57600 baud, 8N2.
//
//   move_bench [--cpu-only] [--skip-cpu] [--short] [--latency MS] [--journal FOLDER] [--engine]
//
// Every row but the 10000-step ones is the median of three moves, with the
// slowest of them beside it. --short measures a few rows only; --latency has
// the simulator hold back what it sends as a USB adapter's latency timer
// does. With --journal, every chunk is recorded in a position journal in
// FOLDER (put it on a real disk, not tmpfs), and the cost of one durable
// record is printed after the moves. With --engine, every move runs on the
// move engine's thread while this one waits for its events, as a front end
// without a window does.
//
// The floor of a move of n steps at speed code k is the motor time n * k ms,
// plus the line time of every byte the move must send and receive: select,
// direction and speed (7 bytes), and per chunk its step command (3 bytes)
// and one status round trip (2 out, 1 back).
#include "CpuTime.h"
#include "SimLine.h"
#include "journal/PositionJournal.h"
#include "link/ControllerLink.h"
#include "link/Wire.h"
#include "rig/Doorbell.h"
#include "rig/MoveEngine.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace steprig;

namespace {

constexpr double kByteMs = 11.0 * 1000.0 / 57600.0; // 8N2 plus start bit

class SilentOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "bench: message: %s\n", text.c_str());
        ++messages;
    }
    bool AskYesNo(const std::string&) override { return false; }
    void BeginWait() override {}
    void EndWait() override {}
    int messages = 0;
};

int SpeedCode(int speed) {
    return 124 / speed + 2;
}

double FloorMs(int steps, int speed) {
    const int chunks = steps / 100 + (steps % 100 != 0 ? 1 : 0);
    const int bytes = 7 + chunks * 6;
    return steps * SpeedCode(speed) + bytes * kByteMs;
}

double WallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

struct Rig {
    CActuatorTable table;
    CSerialPort port;
    SilentOperator op;
    MoveEngine engine{op};
    CControllerLink link{table, port, engine.Operator(), RealClock()};
    PositionJournal journal{table, engine.Operator()};
    Doorbell bell;
    bool onEngine = false;

    Rig() {
        engine.WakeBy([this] { bell.Ring(); });
    }
    // One move, on the engine when asked for, else in this thread.
    void SendMove(int axis, int delta, int speed) {
        if (!onEngine) {
            link.SendMove(axis, delta, speed);
            return;
        }
        engine.Start([this, axis, delta, speed] { link.SendMove(axis, delta, speed); });
        while (engine.Busy()) {
            bell.Wait(kClockSliceMs);
            engine.TakeEvents();
        }
    }
};

// The median time of one record made durable: a chunk in flight and its end,
// alternately, as a move makes them.
void RecordCost(PositionJournal& journal) {
    std::vector<double> ms;
    for (int i = 0; i < 400; ++i) {
        const double t0 = WallMs();
        if (i % 2 == 0)
            journal.ChunkInFlight(3, 0, 100);
        else
            journal.ChunkDone(3, 0);
        ms.push_back(WallMs() - t0);
    }
    std::sort(ms.begin(), ms.end());
    std::printf("one durable record: median %.3f ms, 90th percentile %.3f ms (of %zu)\n",
                ms[ms.size() / 2], ms[ms.size() * 9 / 10], ms.size());
}

// One move of n steps, in the direction that keeps the actuator near the
// middle; its wall time in ms.
double TimedMove(Rig& rig, int n, int speed) {
    const int delta = (rig.table.m_nPos[0] > 0) ? -n : n;
    const double t0 = WallMs();
    rig.SendMove(0, delta, speed);
    return WallMs() - t0;
}

// Each move but the longest is made kRepeats times and its median is the
// figure: a stall of the machine (another process, the host of a virtual
// machine) lands in one of them, not in the program's cost. The slowest of
// the repeats is printed beside it.
constexpr int kRepeats = 3;

void MoveTimes(Rig& rig, bool few) {
    std::printf("%-8s %-6s %12s %12s %8s %10s\n", "steps", "speed", "measured ms", "floor ms",
                "ratio", "slowest");
    const std::vector<int> sizes =
        few ? std::vector<int>{1, 100, 1000} : std::vector<int>{1, 99, 100, 250, 1000, 10000};
    double worst = 0;
    double slowest = 0;
    for (int speed : {100, 50}) {
        for (int n : sizes) {
            std::vector<double> took;
            for (int i = 0; i < (n < 10000 ? kRepeats : 1); ++i)
                took.push_back(TimedMove(rig, n, speed));
            std::sort(took.begin(), took.end());
            const double floor = FloorMs(n, speed);
            const double ratio = took[took.size() / 2] / floor;
            const double slow = took.back() / floor;
            if (n >= 100) {
                worst = std::max(worst, ratio);
                slowest = std::max(slowest, slow);
            }
            std::printf("%-8d %-6d %12.1f %12.1f %8.4f %10.4f\n", n, speed, took[took.size() / 2],
                        floor, ratio, slow);
        }
    }
    std::printf("worst ratio for moves of 100 steps or more: %.4f (target <= 1.01)\n", worst);
    std::printf("slowest single move of 100 steps or more: %.4f\n", slowest);
}

void CpuShare(Rig& rig) {
    // 10000 steps at speed 100 (k = 3 ms a step) is a 30 s move; the connect's
    // spinning is over before the measurement starts.
    const double w0 = WallMs();
    const double c0 = bench::CpuMs();
    rig.SendMove(1, 10000, 100);
    const double wall = WallMs() - w0;
    const double cpu = bench::CpuMs() - c0;
    std::printf("cpu during a %.1f s move: %.1f ms processor time, share %.3f %% (target < 2 %%)\n",
                wall / 1000.0, cpu, 100.0 * cpu / wall);
}

} // namespace

int main(int argc, char** argv) {
    bool moves = true;
    bool cpu = true;
    bool few = false;
    std::vector<std::string> simOptions{"--line-rate"};
    const char* journalFolder = nullptr;
    bool onEngine = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--cpu-only") == 0) {
            moves = false;
        } else if (std::strcmp(argv[i], "--skip-cpu") == 0) {
            cpu = false;
        } else if (std::strcmp(argv[i], "--short") == 0) {
            few = true;
        } else if (std::strcmp(argv[i], "--latency") == 0 && i + 1 < argc) {
            simOptions.push_back("--latency");
            simOptions.push_back(argv[++i]);
        } else if (std::strcmp(argv[i], "--engine") == 0) {
            onEngine = true;
        } else if (std::strcmp(argv[i], "--journal") == 0 && i + 1 < argc) {
            journalFolder = argv[++i];
        } else {
            std::fprintf(stderr, "bench: unknown option %s\n", argv[i]);
            return 2;
        }
    }
    test::SimLine sim(simOptions);
    if (!sim.Running()) {
        std::fprintf(stderr, "bench: steprig-sim did not start\n");
        return 1;
    }

    Rig rig;
    rig.onEngine = onEngine;
    if (journalFolder) {
        if (rig.journal.Open(journalFolder) != PositionJournal::Ownership::Owner) {
            std::fprintf(stderr, "bench: the journal in %s could not be opened: %s\n",
                         journalFolder, rig.journal.OpenFailure().c_str());
            return 1;
        }
        rig.journal.Assume(rig.table.m_nPos);
        rig.link.SetRecorder(&rig.journal);
    }
    if (!rig.link.OpenController(sim.PortIndex())) {
        std::fprintf(stderr, "bench: could not connect to the simulator\n");
        return 1;
    }
    if (moves)
        MoveTimes(rig, few);
    if (cpu)
        CpuShare(rig);
    rig.link.CloseController();
    if (journalFolder)
        RecordCost(rig.journal);
    return rig.op.messages == 0 ? 0 : 1;
}
