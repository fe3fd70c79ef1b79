// The estimate of --estimate against the measured time, through the real
// serial port, controller link and motion rule against steprig-sim pacing
// its line like 57600 baud, 8N2: a table of moves (with and without the
// backlash split) and of runs of several moves. The goal is an estimate
// within 1 % of the measured time for every move of 100 steps or more.
//
//   estimate_bench
#include "SimLine.h"
#include "link/ControllerLink.h"
#include "motion/Motion.h"
#include "motion/MoveEstimate.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

using namespace steprig;

namespace {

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

double WallMs() {
    using namespace std::chrono;
    return duration<double, std::milli>(steady_clock::now().time_since_epoch()).count();
}

// One request: GO moves of actuator #1 in steps, one after the other.
struct Request {
    const char* name;
    std::vector<int> deltas;
    int speed;
    int backlash;
};

const Request kRequests[] = {
    {"move 1", {1}, 100, 0},
    {"move 99", {99}, 100, 0},
    {"move 100", {100}, 100, 0},
    {"move 100", {100}, 10, 0},
    {"move 250", {250}, 50, 0},
    {"move 1000", {1000}, 100, 0},
    {"move 1000", {-1000}, 30, 0},
    {"move 2500", {2500}, 100, 0},
    {"move 250 backlash 20", {250}, 50, 20},
    {"move -250 backlash -20", {-250}, 50, -20},
    {"run 5 x 200", {200, 200, 200, 200, 200}, 100, 0},
    {"run scan 10 x 50", {50, 50, 50, 50, 50, 50, 50, 50, 50, 50}, 100, 0},
    {"run there and back", {1500, -1500}, 50, 20},
};

struct Bench {
    CActuatorTable table;
    CSerialPort port;
    SilentOperator op;
    CControllerLink link{table, port, op, RealClock()};
    CMotion motion{table, link};
};

} // namespace

int main() {
    test::SimLine sim({"--line-rate"});
    if (!sim.Running()) {
        std::fprintf(stderr, "bench: steprig-sim did not start\n");
        return 1;
    }
    Bench b;
    if (!b.link.OpenController(sim.PortIndex())) {
        std::fprintf(stderr, "bench: could not connect to the simulator\n");
        return 1;
    }
    std::printf("%-24s %-6s %12s %12s %8s\n", "request", "speed", "estimate ms", "measured ms",
                "error %");
    double worst = 0;
    for (const Request& r : kRequests) {
        b.table.m_nBacklash[0] = r.backlash;
        MoveEstimate estimate(b.table, SampleLimits());
        for (const int d : r.deltas)
            estimate.Motion().Go({0, 1, 0, d, 1, r.speed});
        const double t0 = WallMs();
        for (const int d : r.deltas)
            b.motion.Go({0, 1, 0, d, 1, r.speed});
        const double measured = WallMs() - t0;
        const double estimated = estimate.Seconds() * 1000;
        const double error = 100 * (estimated - measured) / measured;
        int smallest = 1 << 30;
        for (const int d : r.deltas)
            smallest = std::min(smallest, std::abs(d));
        if (smallest >= 100)
            worst = std::max(worst, std::fabs(error));
        std::printf("%-24s %-6d %12.1f %12.1f %+8.2f\n", r.name, r.speed, estimated, measured,
                    error);
    }
    std::printf("worst error for requests of moves of 100 steps or more: %.2f %% (goal <= 1 %%)\n",
                worst);
    b.link.CloseController();
    return b.op.messages == 0 ? 0 : 1;
}
