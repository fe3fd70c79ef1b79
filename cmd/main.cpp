// steprig-cmd: Steprig's actuators from scripts and the shell, on the same
// rig as the window. A running Steprig (a window, or "steprig-cmd serve")
// carries the command out when there is one; otherwise the command reads the
// settings and the table, runs the request itself and disconnects on every
// way out.

#include "cmd/HeadlessServer.h"
#include "cmd/Interrupt.h"
#include "cmd/RigList.h"
#include "cmd/Simulator.h"
#include "cmd/TerminalProgress.h"
#include "cmd/Usage.h"
#include "cmd/WorkingFolder.h"
#include "control/ControlClient.h"
#include "files/DurableFiles.h"
#include "files/FileReplace.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "motion/PositionFile.h"
#include "rig/Rig.h"
#include "script/Command.h"
#include "script/CommandRunner.h"
#include "script/Output.h"
#include "script/Request.h"
#include "script/Sequence.h"
#include "script/ServingOperator.h"
#include "settings/RigName.h"
#include "settings/SettingsNames.h"
#include "settings/StoredSettings.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace steprig {

namespace {

// The longest the serve loop sleeps without a client: it wakes at once for
// one, and this often to see an interrupt that came between two waits.
constexpr int kServeWaitMs = 500;
// After Ctrl+C sends the stop, how long the running Steprig has to confirm
// it before the program ends without.
constexpr int kStopGraceMs = 2000;

// The rig the command is for: --rig, else $STEPRIG_RIG, else "Steprig".
std::string RigOf(const Options& o) {
    if (o.rigGiven)
        return o.rig;
    const char* env = std::getenv("STEPRIG_RIG");
    return env && env[0] ? env : kProfileProgram;
}

// "Steprig", or "Steprig (rig NAME)" for a rig of another name, for the
// messages that say none runs.
std::string RunningName(const std::string& rig) {
    return rig == kProfileProgram ? std::string(kProfileProgram)
                                  : std::string(kProfileProgram) + " (rig \"" + rig + "\")";
}

int BadRequest(const std::string& why) {
    std::fputs(UsageErrorText(why).c_str(), stderr);
    return kExitBadRequest;
}

int Print(const std::string& out, const std::string& err, int code) {
    std::fputs(out.c_str(), stdout);
    std::fflush(stdout);
    std::fputs(err.c_str(), stderr);
    return code;
}

// An explicitly named table must be there; the default may be missing, as
// for the window, which then runs on the defaults.
bool TableReadable(const Options& o) {
    if (!o.configGiven)
        return true;
    std::FILE* f = OpenFileForReading(o.config);
    if (!f)
        return false;
    std::fclose(f);
    return true;
}

// The files a request names for `verb`, in the order they are met: the
// command's own, or those of a sequence's lines.
std::vector<std::string> FilesOf(const Command& cmd, Verb verb) {
    std::vector<std::string> files;
    if (cmd.verb == verb)
        files.push_back(cmd.file);
    if (cmd.verb == Verb::Run)
        for (const SequenceLine& line : cmd.lines)
            if (line.command.verb == verb)
                files.push_back(line.command.file);
    return files;
}

// Writes the position files of the answer's saves, as steprig-cmd alone
// would. Returns 0, or the exit code after saying on stderr why not: a file
// that cannot be written, or a request that ended well without the
// positions of every save it named (a server that misbehaves must not make
// a save that wrote nothing look done).
int WriteSaved(const Command& cmd, const ControlAnswer& answer) {
    const std::vector<std::string> names = FilesOf(cmd, Verb::Save);
    for (std::size_t k = 0; k < names.size() && k < answer.files.size(); ++k) {
        int pos[kActuators] = {};
        ParsePositions(answer.files[k], pos);
        std::string why;
        if (!LocalPositionFiles().Save(names[k], pos, &why)) {
            std::fputs(ErrorText(cmd, names[k] + ": " + why).c_str(), stderr);
            return kExitBadRequest;
        }
    }
    if (answer.exitCode == kExitDone && answer.files.size() < names.size()) {
        std::fputs((std::string(kProgram) + ": the running Steprig answered no positions for " +
                    names[answer.files.size()] + "\n")
                       .c_str(),
                   stderr);
        return kExitController;
    }
    return 0;
}

// The running Steprig's answer, or nothing when none serves. The client
// reads the files a request reads and writes those it saves; the server
// opens none. Ctrl+C while it runs the command asks it to stop the move and
// ends within kStopGraceMs whether or not it confirms.
bool CallServer(const Invocation& inv, const std::vector<std::string>& sequence, int* code) {
    std::string where;
    std::string reason;
    if (!EndpointOf(RigOf(inv.options), &where, &reason))
        return false;
    ControlCall failure;
    auto connection = ControlConnection::Open(where, &failure);
    if (!connection) {
        switch (failure.result) {
        case ControlCall::Result::kNoEndpoint:
            return false;
        case ControlCall::Result::kBusy:
            *code = Print("", std::string(kProgram) + ": " + failure.reason + "\n", kExitBusy);
            return true;
        default:
            *code =
                Print("", std::string(kProgram) + ": " + failure.reason + "\n", kExitController);
            return true;
        }
    }
    const Command& cmd = inv.command;
    const std::string folder = WorkingFolder();
    ControlRequest request = RequestFor(inv, folder);
    request.lines = sequence;
    for (const std::string& file : FilesOf(cmd, Verb::Read)) {
        int targets[kActuators] = {};
        int lines = 0;
        if (!ReadPositionFile(file, targets, &lines)) {
            *code = Print("", ErrorText(Command{}, file + ": Can't open file"), kExitBadRequest);
            return true;
        }
        request.positions.emplace_back(targets, targets + lines);
    }

    TerminalProgress line(stderr, ErrorsOnTerminal() && !inv.options.json);
    bool stopSent = false;
    double stopMs = 0;
    CallHooks hooks;
    hooks.onEvent = [&](const AnswerReader::Event& e) {
        if (e.kind == AnswerReader::Event::Kind::kSpan)
            line.Span(e.actuator, e.from, e.position);
        else if (e.kind == AnswerReader::Event::Kind::kProgress)
            line.Progress(e.actuator, e.position);
    };
    hooks.whileWaiting = [&] {
        if (!Interrupted() || stopSent)
            return;
        stopSent = true;
        stopMs = RealClock().NowMs();
        Invocation stop;
        stop.command.verb = Verb::Stop;
        CallHooks bounded;
        bounded.silenceLimitMs = kStopGraceMs;
        CallEndpointAt(where, RequestFor(stop, folder), bounded);
    };
    hooks.giveUp = [&] { return stopSent && RealClock().NowMs() - stopMs > kStopGraceMs; };
    const ControlCall call = connection->Call(request, hooks);
    line.Clear();
    switch (call.result) {
    case ControlCall::Result::kAnswered:
        break;
    case ControlCall::Result::kTooLarge:
        *code = Print("", std::string(kProgram) + ": " + call.reason + "\n", kExitBadRequest);
        return true;
    case ControlCall::Result::kGaveUp:
        *code = Print("",
                      std::string(kProgram) + ": stop sent; the running Steprig did not "
                                              "confirm it\n",
                      kExitStopped);
        return true;
    default:
        *code = Print("", std::string(kProgram) + ": " + call.reason + "\n", kExitController);
        return true;
    }
    if (const int failed = WriteSaved(cmd, call.answer)) {
        *code = failed;
        return true;
    }
    *code = Print(call.answer.out, call.answer.err, call.answer.exitCode);
    return true;
}

struct Held {
    CSerialPort port;
    ServingOperator op;
    Rig rig;
    RunSettings settings;
    Held() : rig(port, op, RealClock()) { op.Follow(rig.m_table); }
};

// Reads the rig's stored settings and the table into `held`.
void Prepare(const Options& o, Held& held) {
    const StoredSettings stored = ReadStoredSettings(SettingsStore(kProfileOrganization, RigOf(o)));
    for (int n = 0; n < kPortEntries; ++n)
        if (!stored.devices[n].empty())
            SetPortDevice(n, stored.devices[n]);
    const std::string problems = held.rig.LoadTable(o.config.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, OneLine(problems).c_str());
    held.settings.portIndex = o.portIndex >= 0 ? o.portIndex : stored.port;
    held.settings.speed = o.speed >= 0 ? o.speed : stored.speed;
    held.settings.json = o.json;
    held.settings.acceptPositions = o.acceptPositions;
}

// The positions are where the window's journal left them; a journal that
// another Steprig records into is neither read nor written. False, said on
// stderr, when it cannot be had. A journal that cannot be written is read,
// and every move refused.
bool OpenJournal(const Options& o, Held& held) {
    std::string refusal;
    if (!held.rig.Start(StateFolder(RigOf(o)), Rig::Doubts::Refuse, &refusal)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, refusal.c_str());
        return false;
    }
    for (const std::string& m : held.op.TakeMessages())
        std::fprintf(stderr, "%s: %s\n", kProgram, OneLine(m).c_str());
    return true;
}

int RunHere(const Invocation& inv) {
    Held held;
    Prepare(inv.options, held);
    if (!OpenJournal(inv.options, held))
        return kExitController;
    Rig& rig = held.rig;
    TerminalProgress line(stderr, ErrorsOnTerminal() && !inv.options.json);
    held.op.Progress().Watch([&line](int axis, int from, int to, int position) {
        line.Chunk(axis + 1, from, to, position);
    });
    // Every wait of a move passes here at least every 20 ms: an interrupt
    // ends the move after the chunk in flight.
    RealClock().SetIdleHook([&rig] {
        if (Interrupted())
            rig.RequestStop();
    });
    CommandRunner runner(rig, held.op, RealClock(), held.settings, &Interrupted);
    const CommandResult result = runner.Execute(inv.command);
    rig.Disconnect();
    RealClock().SetIdleHook(nullptr);
    line.Clear();
    return Print(result.out, ErrorText(inv.command, result.err), result.exitCode);
}

// "serve": connects, then carries out this user's scripts until "quit" or
// an interrupt, and disconnects.
int Serve(const Invocation& given) {
    Invocation inv = given;
    SimulatorLine simulator;
    if (inv.options.simulator) {
        std::string why;
        if (!simulator.Start(&why))
            return Print("", ErrorText(inv.command, "cannot start the simulator: " + why),
                         kExitController);
        inv.options.rig = kSimulatorRig;
        inv.options.rigGiven = true;
        inv.options.config = simulator.Table();
        inv.options.portIndex = 0;
    }
    Held held;
    Prepare(inv.options, held);
    if (inv.options.simulator) {
        SetPortDevice(0, simulator.Line());
        std::fprintf(stderr, "%s: rig \"%s\" on the simulator: its line %s, its motors in %s\n",
                     kProgram, kSimulatorRig, simulator.Line().c_str(), simulator.State().c_str());
    }
    Rig& rig = held.rig;
    HeadlessServer server(rig, held.op, RealClock(), held.settings, &Interrupted);
    std::string reason;
    if (!server.Open(RigOf(inv.options), "", &reason))
        return Print("", ErrorText(inv.command, "cannot serve: " + reason), kExitController);
    if (!OpenJournal(inv.options, held))
        return kExitController;
    if (!rig.Connect(held.settings.portIndex)) {
        std::string err;
        for (const std::string& m : held.op.TakeMessages())
            err += m + "\n";
        return Print("", ErrorText(inv.command, err), kExitController);
    }
    RealClock().SetIdleHook([&] {
        if (Interrupted())
            rig.RequestStop();
        server.Service();
    });
    std::fprintf(stderr, "%s: serving; \"%s quit\" or Ctrl+C ends it\n", kProgram, kProgram);
    while (!server.Quitting() && !Interrupted()) {
        server.Service();
        server.Wait(kServeWaitMs);
    }
    RealClock().SetIdleHook(nullptr);
    // Answers still being written get their last try before the port closes.
    server.Service();
    rig.Disconnect();
    return kExitDone;
}

// "rigs": every rig of this user, one line each or one JSON array; reads
// only, and asks each endpoint who serves it.
int ListRigs(const Invocation& inv) {
    const Options& o = inv.options;
    if (o.rigGiven || o.portIndex >= 0 || o.speed >= 0 || o.configGiven || o.acceptPositions ||
        o.simulator)
        return BadRequest("rigs takes no option but --json: it lists every rig");
    std::vector<RigView> rigs;
    const std::string folder = WorkingFolder();
    for (const std::string& name : RigNames())
        rigs.push_back(LookAtRig(name, folder));
    if (o.json)
        return Print(RigsJson(rigs), "", kExitDone);
    return Print(RigLines(rigs),
                 rigs.empty() ? std::string(kProgram) +
                                    ": no rig has settings or a journal for this user yet\n"
                              : "",
                 kExitDone);
}

int Main(const std::vector<std::string>& args) {
    Invocation inv;
    std::string error;
    if (!ParseArguments(args, &inv, &error))
        return BadRequest(error);
    const Options& o = inv.options;
    if (!ValidRigName(RigOf(o), &error))
        return BadRequest(error);
    if (o.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (o.version) {
        std::printf("%s %s\n", kProgram, STEPRIG_VERSION);
        return kExitDone;
    }
    std::vector<std::string> sequence;
    if (inv.command.verb == Verb::Run) {
        // Read and checked here, so that a bad line is told before anything
        // runs, wherever it runs; a serving Steprig gets the lines.
        if (!LoadSequence(inv.command.file, &inv.command.lines, &error, &sequence)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitBadRequest;
        }
    }
    if (o.simulator && inv.command.verb != Verb::Serve)
        return BadRequest("--simulator goes with serve alone");
    if (o.simulator && !SimulatorOptionProblem(o).empty())
        return BadRequest(SimulatorOptionProblem(o));
    if (!TableReadable(o))
        return BadRequest(o.config + ": cannot be read");

    if (inv.command.verb == Verb::Rigs)
        return ListRigs(inv);

    CatchInterrupts();
    if (inv.command.verb == Verb::Serve)
        return Serve(inv);
    int code = 0;
    if (CallServer(inv, sequence, &code))
        return code;
    switch (inv.command.verb) {
    case Verb::Stop:
        return Print(
            "", ErrorText(inv.command, "no running " + RunningName(RigOf(o)) + ": nothing moves"),
            kExitBadRequest);
    case Verb::Quit:
        return Print(
            "",
            ErrorText(inv.command, "no steprig-cmd serve is running for " + RunningName(RigOf(o))),
            kExitBadRequest);
    default:
        return RunHere(inv);
    }
}

} // namespace

} // namespace steprig

int main(int argc, char* argv[]) {
    return steprig::Main(std::vector<std::string>(argv + 1, argv + argc));
}
