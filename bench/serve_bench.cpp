// steprig-cmd against a running "steprig-cmd serve" on steprig-sim pacing
// its line like 57600 baud, 8N2: the median time of a status call from exec
// to exit, and 100 "move" calls of 100 steps beside the same 100 moves as
// one "run" through the same server, in the same run. Then over one open
// connection, as a library keeps it: a status round trip, and 100 move
// requests beside that run; and the server's processor share idle for 30 s.
//
//   serve_bench [--idle-only] STEPRIG_CMD   (--idle-only: only the idle share)
#include "CallTime.h"
#include "ChildProcess.h"
#include "SimRunner.h"
#include "TempFolder.h"
#include "control/ControlClient.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace steprig;
using bench::Median;
using bench::WallMs;

namespace {

constexpr int kSpeed = 100;
constexpr int kMoves = 100;
constexpr int kStatusCalls = 51;
constexpr double kServeTimeoutMs = 15000;
constexpr int kRoundTrips = 1001;
constexpr int kIdleSeconds = 30;

ControlRequest Request(const std::string& method, std::vector<WireParam> params = {}) {
    ControlRequest r;
    r.folder = "/";
    r.method = method;
    r.params = std::move(params);
    return r;
}

// The processor time of a process's threads so far, in seconds: the
// kernel's nanosecond count (the clock ticks of /proc/PID/stat are 10 ms, a
// fifth of the idle target over 30 s).
double CpuSeconds(int pid) {
    double ns = 0;
    std::error_code error;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    for (const auto& task : std::filesystem::directory_iterator(tasks, error)) {
        std::FILE* f = std::fopen((task.path() / "schedstat").c_str(), "r");
        if (!f)
            continue;
        unsigned long long run = 0;
        if (std::fscanf(f, "%llu", &run) == 1)
            ns += static_cast<double>(run);
        std::fclose(f);
    }
    return error ? -1 : ns / 1e9;
}

struct Bench {
    test::TempFolder folder;
    std::string root = folder.Root();
    test::SimRunner sim{(std::filesystem::create_directories(root + "/sim"), root + "/sim")};
    std::string cmd;
    test::ChildProcess server;

    test::EnvChanges Env() const {
        return {{"XDG_CONFIG_HOME", root + "/config"}, {"XDG_RUNTIME_DIR", root + "/runtime"}};
    }

    bool Start() {
        std::filesystem::create_directories(root + "/work");
        std::filesystem::create_directories(root +
                                            "/config/Local AppWizard-Generated Applications");
        std::filesystem::create_directories(root + "/runtime");
        chmod((root + "/runtime").c_str(), 0700);
        test::WriteBytes(root + "/work/config.txt", "");
        if (!sim.Start({"--line-rate", "--quiet"}))
            return false;
        test::WriteBytes(root + "/config/Local AppWizard-Generated Applications/Steprig.conf",
                         "[Device%20setup]\nport=0\nspeed=" + std::to_string(kSpeed) +
                             "\n\n[Ports]\nCOM1=" + sim.Link() + "\n");
        if (!server.Start({cmd, "serve"}, Env(), root + "/work", root + "/serve.out"))
            return false;
        // Served once a status call is answered by the server, not run alone.
        const double end = WallMs() + kServeTimeoutMs;
        struct stat st {};
        while (stat((root + "/runtime/Steprig/control").c_str(), &st) != 0) {
            if (WallMs() > end || !server.Running())
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return true;
    }

    // Wall time of one call from exec to exit; -1 when it failed.
    double Time(const std::vector<std::string>& args) {
        std::vector<std::string> argv = {cmd};
        argv.insert(argv.end(), args.begin(), args.end());
        return bench::TimeRun(argv, Env(), root + "/work", root + "/err.txt", "serve_bench");
    }
};

struct IdleShare {
    double wallS = 0;
    double cpuS = 0;
};

// The server's processor time over kIdleSeconds with nobody calling; the
// server is asked to quit afterwards.
IdleShare MeasureIdleAndQuit(Bench& b) {
    IdleShare idle;
    const double cpu0 = CpuSeconds(b.server.Pid());
    const double wall0 = WallMs();
    std::this_thread::sleep_for(std::chrono::seconds(kIdleSeconds));
    idle.cpuS = CpuSeconds(b.server.Pid()) - cpu0;
    idle.wallS = (WallMs() - wall0) / 1000.0;
    b.Time({"quit"});
    b.server.Wait(10000);
    return idle;
}

void PrintIdle(const IdleShare& idle) {
    double load = 0;
    if (std::FILE* f = std::fopen("/proc/loadavg", "r")) {
        if (std::fscanf(f, "%lf", &load) != 1)
            load = 0;
        std::fclose(f);
    }
    std::printf("steprig-cmd serve idle for %.1f s: %.4f s processor time, share %.3f %% (target "
                "at most 0.05 %%), load %.2f\n",
                idle.wallS, idle.cpuS, 100.0 * idle.cpuS / idle.wallS, load);
}

} // namespace

int main(int argc, char** argv) {
    const bool idleOnly = argc == 3 && std::strcmp(argv[1], "--idle-only") == 0;
    if (argc != 2 && !idleOnly) {
        std::fprintf(stderr, "usage: serve_bench [--idle-only] STEPRIG_CMD\n");
        return 2;
    }
    Bench b;
    b.cmd = std::filesystem::absolute(argv[argc - 1]).string();
    if (!b.Start()) {
        std::fprintf(stderr, "serve_bench: steprig-sim or steprig-cmd serve did not start\n");
        return 1;
    }
    if (idleOnly) {
        // Serving, nobody connected: the same 30 s as at the end of the full
        // run. The socket is there before the port's connect (600 ms of
        // spinning) ends; the first answer comes after it.
        if (b.Time({"status"}) < 0) {
            std::fprintf(stderr, "serve_bench: a steprig-cmd call failed\n");
            return 1;
        }
        PrintIdle(MeasureIdleAndQuit(b));
        return 0;
    }
    std::vector<double> status, version;
    for (int i = 0; i < kStatusCalls; ++i) {
        status.push_back(b.Time({"status"}));
        version.push_back(b.Time({"--version"}));
    }

    std::string seq;
    for (int i = 0; i < kMoves; ++i)
        seq += i % 2 == 0 ? "move 1 100\n" : "move 1 -100\n";
    test::WriteBytes(b.root + "/work/seq.txt", seq);
    const double run = b.Time({"run", "seq.txt"});

    bool failed = run < 0 || *std::min_element(status.begin(), status.end()) < 0;
    const double begin = WallMs();
    for (int i = 0; i < kMoves && !failed; ++i)
        failed = b.Time({"move", "1", i % 2 == 0 ? "100" : "-100"}) < 0;
    const double calls = WallMs() - begin;

    // One connection kept open, as a library keeps it.
    ControlCall failure;
    auto connection = ControlConnection::Open(b.root + "/runtime/Steprig", &failure);
    std::vector<double> trips;
    for (int i = 0; connection && i < kRoundTrips && !failed; ++i) {
        const double t = WallMs();
        failed = connection->Call(Request("status")).answer.exitCode != 0;
        trips.push_back(WallMs() - t);
    }
    const double openBegin = WallMs();
    for (int i = 0; connection && i < kMoves && !failed; ++i)
        failed =
            connection
                ->Call(Request("move", {{"actuator", "1"}, {"steps", i % 2 == 0 ? "100" : "-100"}}))
                .answer.exitCode != 0;
    const double openCalls = WallMs() - openBegin;
    failed = failed || !connection;
    connection.reset();

    const IdleShare idle = MeasureIdleAndQuit(b);
    if (failed) {
        std::fprintf(stderr, "serve_bench: a steprig-cmd call failed\n");
        return 1;
    }
    std::printf("status call against the server, exec to exit (median of %d): %.2f ms\n",
                kStatusCalls, Median(status));
    std::printf("the program's start and end alone (--version, median): %.2f ms\n",
                Median(version));
    std::printf("%-44s %12s\n", "", "measured ms");
    std::printf("%-44s %12.1f\n", "run of 100 moves of 100 steps, served", run);
    std::printf("%-44s %12.1f\n", "100 move calls of 100 steps, served", calls);
    std::printf("100 calls beside the run: %.4f (target at most 1.01), %.2f ms a call, of which "
                "%.2f ms the program's start and end\n",
                calls / run, (calls - run) / kMoves, Median(version));
    std::printf("over one open connection: status round trip (median of %d) %.3f ms (target under "
                "1 ms)\n",
                kRoundTrips, Median(trips));
    std::printf("over one open connection: 100 move requests %.1f ms beside the run, %.4f "
                "(overhead %.2f %% of a move, target under 1 %%)\n",
                openCalls, openCalls / run, 100.0 * (openCalls - run) / run);
    PrintIdle(idle);
    return 0;
}
