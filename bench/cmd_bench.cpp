// steprig-cmd against steprig-sim pacing its line like 57600 baud, 8N2:
// a run of 100 moves of 100 steps against its floor, and one "move" call
// from exec to exit beside the move's own floor.
//
//   cmd_bench STEPRIG_CMD
//
// The floor of a call is the port's fixed opening waits (600 ms, nothing on
// the line), the connect and disconnect bytes (4 each) and the floor of
// every move: its motor time n * k ms plus the line time of the bytes it
// must send and receive (select, direction, speed, and per chunk its step
// command and one status round trip). The same moves through a rig in this
// process, in the same run, are the baseline for the run.
#include "CallTime.h"
#include "ChildProcess.h"
#include "SimRunner.h"
#include "TempFolder.h"
#include "link/ControllerLink.h"
#include "link/PortNames.h"
#include "rig/Rig.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace steprig;
using bench::Median;
using bench::WallMs;

namespace {

constexpr double kByteMs = 11.0 * 1000.0 / 57600.0; // 8N2 plus start bit
constexpr double kOpenWaitMs = 600;
constexpr int kSpeed = 100;

double MoveFloorMs(int steps) {
    const int speedCode = 124 / kSpeed + 2;
    const int chunks = steps / 100 + (steps % 100 != 0 ? 1 : 0);
    return steps * speedCode + (7 + chunks * 6) * kByteMs;
}

double CallFloorMs(int moves, int steps) {
    return kOpenWaitMs + 8 * kByteMs + moves * MoveFloorMs(steps);
}

// The benchmark's folders below `root`; gives `root` back.
std::string MakeFolders(const std::string& root) {
    for (const char* name : {"/sim", "/work", "/config/Local AppWizard-Generated Applications"})
        std::filesystem::create_directories(root + name);
    return root;
}

class QuietOperator : public IOperator {
public:
    void ShowMessage(const std::string& text) override {
        std::fprintf(stderr, "cmd_bench: message: %s\n", text.c_str());
    }
    bool AskYesNo(const std::string&) override { return false; }
    void BeginWait() override {}
    void EndWait() override {}
};

// The baseline: the same moves through a rig in this process, on the same
// simulator and the same machine load, from its connect to its disconnect.
double InProcessMs(const std::string& link, int moves) {
    SetPortDevice(0, link);
    CSerialPort port;
    QuietOperator op;
    Rig rig(port, op, RealClock());
    const double begin = WallMs();
    if (!rig.Connect(0))
        return -1;
    for (int i = 0; i < moves; ++i)
        rig.Go({0, 1, 0, i % 2 == 0 ? 100 : -100, 1, kSpeed});
    rig.Disconnect();
    return WallMs() - begin;
}

struct Bench {
    test::TempFolder folder;
    const std::string root = MakeFolders(folder.Root());
    test::SimRunner sim{root + "/sim"};
    std::string cmd;

    bool Start() {
        test::WriteBytes(folder.Root() + "/work/config.txt", "");
        if (!sim.Start({"--line-rate", "--quiet"}))
            return false;
        test::WriteBytes(folder.Root() +
                             "/config/Local AppWizard-Generated Applications/Steprig.conf",
                         "[Device%20setup]\nport=0\nspeed=" + std::to_string(kSpeed) +
                             "\n\n[Ports]\nCOM1=" + sim.Link() + "\n");
        return true;
    }

    // Wall time of one call from exec to exit; -1 when it failed.
    double Time(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cmd};
        argv.insert(argv.end(), args.begin(), args.end());
        // An endpoint folder of its own: no running Steprig serves the calls.
        return bench::TimeRun(argv,
                              {{"XDG_CONFIG_HOME", folder.Root() + "/config"},
                               {"XDG_RUNTIME_DIR", folder.Root() + "/runtime"}},
                              folder.Root() + "/work", folder.Root() + "/err.txt", "cmd_bench");
    }
};

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: cmd_bench STEPRIG_CMD\n");
        return 2;
    }
    Bench b;
    // The calls run in a folder of their own.
    b.cmd = std::filesystem::absolute(argv[1]).string();
    if (!b.Start()) {
        std::fprintf(stderr, "cmd_bench: steprig-sim did not start\n");
        return 1;
    }
    std::string seq;
    for (int i = 0; i < 100; ++i)
        seq += i % 2 == 0 ? "move 1 100\n" : "move 1 -100\n";
    test::WriteBytes(b.folder.Root() + "/work/seq.txt", seq);

    const double run = b.Time({"run", "seq.txt"});
    const double runFloor = CallFloorMs(100, 100);
    const double inProcess = InProcessMs(b.sim.Link(), 100);
    std::vector<double> calls;
    for (int i = 0; i < 5; ++i)
        calls.push_back(b.Time({"move", "1", i % 2 == 0 ? "100" : "-100"}));
    if (run < 0 || inProcess < 0 || *std::min_element(calls.begin(), calls.end()) < 0) {
        std::fprintf(stderr, "cmd_bench: a steprig-cmd call failed\n");
        return 1;
    }
    const double call = Median(calls);
    const double callFloor = CallFloorMs(1, 100);
    std::printf("%-34s %12s %12s %8s\n", "", "measured ms", "floor ms", "ratio");
    std::printf("%-34s %12.1f %12.1f %8.4f\n", "run: 100 moves of 100 steps", run, runFloor,
                run / runFloor);
    std::printf("%-34s %12.1f %12.1f %8.4f\n", "the same 100 moves in-process", inProcess, runFloor,
                inProcess / runFloor);
    std::printf("run beside the in-process moves: %.4f\n", run / inProcess);
    std::printf("%-34s %12.1f %12.1f %8.4f\n", "one move call of 100 steps (median)", call,
                callFloor, call / callFloor);
    std::printf("one move call: %.1f ms from exec to exit, of which the move's floor %.1f ms, the "
                "port's opening waits %.0f ms and %.1f ms the rest\n",
                call, MoveFloorMs(100), kOpenWaitMs, call - callFloor);
    return 0;
}
