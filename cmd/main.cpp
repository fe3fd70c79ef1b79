// steprig-cmd: Steprig's actuators from scripts and the shell, on the same
// rig as the window. A running Steprig (a window, or "steprig-cmd serve")
// carries the command out when there is one; otherwise the command reads the
// settings and the table, runs the request itself and disconnects on every
// way out.

#include "cmd/HeadlessServer.h"
#include "cmd/Interrupt.h"
#include "cmd/ListTransfer.h"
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
#include "rig/Doorbell.h"
#include "rig/MoveEngine.h"
#include "rig/Rig.h"
#include "script/Command.h"
#include "script/CommandRunner.h"
#include "script/Output.h"
#include "script/Request.h"
#include "script/Sequence.h"
#include "script/ServedRequest.h"
#include "script/ServingOperator.h"
#include "settings/RigName.h"
#include "settings/SettingsNames.h"
#include "settings/StoredSettings.h"

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace steprig {

namespace {

// After Ctrl+C sends the stop, how long the running Steprig has to confirm
// it before the program ends without.
constexpr int kStopGraceMs = 2000;

// The rig the command is for: --rig, else $STEPRIG_RIG, else "Steprig".
std::string RigOf(const Options& o) {
    if (o.rigGiven)
        return o.rig;
    const char* env = std::getenv(kRigVariable);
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

// Opens a connection to the running Steprig. Null when there is none to
// have; *code is set when one is there but cannot be used now.
std::unique_ptr<ControlConnection> OpenServer(const std::string& where, int* code) {
    ControlCall failure;
    auto connection = ControlConnection::Open(where, &failure);
    if (connection)
        return connection;
    switch (failure.result) {
    case ControlCall::Result::kNoEndpoint:
        break;
    case ControlCall::Result::kBusy:
        *code = Print("", std::string(kProgram) + ": " + failure.reason + "\n", kExitBusy);
        break;
    default:
        *code = Print("", std::string(kProgram) + ": " + failure.reason + "\n", kExitController);
        break;
    }
    return nullptr;
}

// The positions of the files a request reads, in order, for the request and
// for a run alone that follows when the server has gone meanwhile.
struct ReadFiles {
    bool done = false;
    std::vector<std::vector<int>> positions;
};

// Position files whose reading has been done: the reads come in order from
// what was read, the saves go to the files themselves.
class ReadAlreadyFiles : public IPositionFiles {
public:
    explicit ReadAlreadyFiles(const std::vector<std::vector<int>>& read) : m_read(read) {}
    bool Save(const std::string& file, const int pos[kActuators], std::string* why) override {
        return m_local.Save(file, pos, why);
    }
    bool Read(const std::string& file, int targets[kActuators], int* lines,
              std::string* why) override {
        return m_read.Read(file, targets, lines, why);
    }

private:
    ClientPositionFiles m_read;
    LocalPositionFiles m_local;
};

// The running Steprig's answer, or nothing when none serves. The client
// reads the files a request reads and writes those it saves; the server
// opens none. Ctrl+C while it runs the command asks it to stop the move; the
// program ends within kStopGraceMs, exit 3 when the stop was taken.
bool CallServer(const Invocation& inv, const std::vector<std::string>& sequence, ReadFiles* read,
                int* code) {
    std::string where;
    std::string reason;
    if (!EndpointOf(RigOf(inv.options), &where, &reason))
        return false;
    *code = -1;
    auto connection = OpenServer(where, code);
    if (!connection)
        return *code >= 0;
    const Command& cmd = inv.command;
    const std::vector<std::string> files = FilesOf(cmd, Verb::Read);
    if (!files.empty()) {
        // Read with no connection open: a file that is slow to come (a FIFO
        // written later) must not outlast the server's idle limit.
        connection.reset();
        for (const std::string& file : files) {
            int targets[kActuators] = {};
            int lines = 0;
            std::string why;
            if (!LocalPositionFiles().Read(file, targets, &lines, &why)) {
                *code = Print("", ErrorText(Command{}, FileLineText(file, why)), kExitBadRequest);
                return true;
            }
            read->positions.emplace_back(targets, targets + lines);
        }
        read->done = true;
        connection = OpenServer(where, code);
        if (!connection)
            return *code >= 0;
    }
    const std::string folder = WorkingFolder();
    ControlRequest request = RequestFor(inv, folder);
    request.lines = sequence;
    request.positions = read->positions;

    TerminalProgress line(stderr, ErrorsOnTerminal() && !inv.options.json);
    // The server moves at the speed asked for, else at its own.
    if (inv.options.speed > 0)
        line.SetSpeed(inv.options.speed);
    Invocation stop;
    stop.command.verb = Verb::Stop;
    const ControlRequest stopRequest = RequestFor(stop, folder);
    bool stopSent = false;
    bool stopAnswered = false;
    bool stopTaken = false;
    std::string stopFailure;
    double stopMs = 0;
    CallHooks hooks;
    hooks.onEvent = [&](const AnswerReader::Event& e) {
        if (e.kind == AnswerReader::Event::Kind::kSpan)
            line.Span(e.actuator, e.from, e.position);
        else if (e.kind == AnswerReader::Event::Kind::kProgress)
            line.Progress(e.actuator, e.position);
    };
    // The stop is tried again within the grace while it does not get
    // through; an answer, whatever it says, ends the trying.
    hooks.whileWaiting = [&] {
        if (!Interrupted() || stopAnswered)
            return;
        const double now = RealClock().NowMs();
        if (!stopSent) {
            stopSent = true;
            stopMs = now;
        } else if (now - stopMs > kStopGraceMs) {
            return;
        }
        CallHooks bounded;
        bounded.silenceLimitMs = kStopGraceMs;
        const ControlCall call = CallEndpointAt(where, stopRequest, bounded);
        if (call.result != ControlCall::Result::kAnswered) {
            stopFailure = call.reason;
            return;
        }
        stopAnswered = true;
        // A stop that found a move says nothing; "nothing moves" is said.
        stopTaken = call.answer.exitCode == kExitDone && call.answer.err.empty();
        stopFailure = OneLine(call.answer.err);
        const std::string prefix = std::string(kProgram) + ": ";
        if (stopFailure.compare(0, prefix.size(), prefix) == 0)
            stopFailure.erase(0, prefix.size());
    };
    hooks.giveUp = [&] { return stopSent && RealClock().NowMs() - stopMs > kStopGraceMs; };
    ControlCall call = connection->Call(request, hooks);
    for (int attempt = 1; call.untaken && attempt < kUntakenAttempts; ++attempt) {
        PauseBeforeAttempt(attempt);
        connection = OpenServer(where, code);
        if (!connection)
            return *code >= 0;
        call = connection->Call(request, hooks);
    }
    line.Clear();
    switch (call.result) {
    case ControlCall::Result::kAnswered:
        break;
    case ControlCall::Result::kTooLarge:
        *code = Print("", std::string(kProgram) + ": " + call.reason + "\n", kExitBadRequest);
        return true;
    case ControlCall::Result::kGaveUp:
        // Where the actuators stand is not known here: the object says only
        // how the call ended.
        if (stopTaken)
            *code = Print(
                inv.options.json ? "{\"result\":\"stop not confirmed\",\"certain\":false}\n" : "",
                std::string(kProgram) + ": stop sent; the running Steprig did not "
                                        "confirm it\n",
                kExitStopped);
        else
            *code = Print(
                inv.options.json ? "{\"result\":\"stop not taken\",\"certain\":false}\n" : "",
                std::string(kProgram) + ": the stop did not reach the move: " + stopFailure + "\n",
                kExitController);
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

// The rig's requests run on the engine; what the operator is told reaches
// `op` in the program's own loop, which follows the rig as the engine tells
// it.
struct Held {
    CSerialPort port;
    ServingOperator op;
    MoveEngine engine{op};
    Rig rig;
    RunSettings settings;
    Held() : rig(port, engine.Operator(), RealClock()) {
        engine.SnapshotBy([this] { return rig.Snapshot(); });
        op.Follow(engine.Shown().table);
    }
};

// Said before a command opens the port when the rig has no usable port
// stored and none is given: which one it takes, and why.
void SayDefaultPort(const Options& o, const SettingsStore& store) {
    const std::optional<int> stored = store.Int(kSectionDeviceSetup, kKeyPort);
    if (o.portIndex >= 0 || (stored && *stored >= kPortMin && *stored <= kPortMax))
        return;
    const std::string device = PortDeviceName(kDefaultPort);
    std::fprintf(stderr,
                 "%s: %s has no port stored (the window stores its port when it ends with "
                 "EXIT): using COM%d%s; --port N takes COM<N>\n",
                 kProgram, RunningName(RigOf(o)).c_str(), kDefaultPort + 1,
                 device.empty() ? ", which has no device here" : (", " + device).c_str());
}

// Reads the rig's stored settings and the table into `held`.
void Prepare(const Options& o, Held& held) {
    const SettingsStore store(kProfileOrganization, RigOf(o));
    const StoredSettings stored = ReadStoredSettings(store);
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
    held.settings.estimate = o.estimate;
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

// Whether the command opens the port when it runs here.
bool OpensPort(const Command& c, const Options& o) {
    if (o.estimate)
        return false;
    switch (c.verb) {
    case Verb::Status:
    case Verb::Save:
    case Verb::Define:
    case Verb::Accept:
    case Verb::Positions:
    case Verb::Mark:
    case Verb::Unmark:
    case Verb::Limits:
        return false;
    default:
        return true;
    }
}

int RunHere(const Invocation& inv, const ReadFiles& read) {
    Held held;
    Prepare(inv.options, held);
    if (OpensPort(inv.command, inv.options))
        SayDefaultPort(inv.options, SettingsStore(kProfileOrganization, RigOf(inv.options)));
    // Files read already (for a server that has gone since) are not read
    // again: a FIFO gives its bytes once.
    ReadAlreadyFiles readAlready(read.positions);
    if (read.done)
        held.settings.files = &readAlready;
    if (!OpenJournal(inv.options, held))
        return kExitController;
    Rig& rig = held.rig;
    TerminalProgress line(stderr, ErrorsOnTerminal() && !inv.options.json);
    line.SetSpeed(held.settings.speed);
    held.op.Progress().Watch([&line](int axis, int from, int to, int position) {
        line.Chunk(axis + 1, from, to, position);
    });
    // The request runs on the engine; this loop shows its progress and, on
    // an interrupt, asks it to stop after the chunk in flight, again every
    // wait, as a request that begins forgets an earlier stop.
    Doorbell bell;
    held.engine.WakeBy([&bell] { bell.Ring(); });
    CommandResult result;
    held.engine.Start([&] {
        CommandRunner runner(rig, held.op, RealClock(), held.settings, &Interrupted);
        result = runner.Execute(inv.command);
    });
    while (held.engine.Busy()) {
        if (Interrupted())
            rig.RequestStop();
        bell.Wait(kClockSliceMs);
        held.engine.TakeEvents();
    }
    rig.Disconnect();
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
        if (!simulator.Prepare(&why))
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
    } else {
        SayDefaultPort(inv.options, SettingsStore(kProfileOrganization, RigOf(inv.options)));
    }
    Rig& rig = held.rig;
    HeadlessServer server(rig, held.engine, held.op, RealClock(), held.settings, &Interrupted);
    server.ServesTable(inv.options.config);
    std::string reason;
    if (!server.Open(RigOf(inv.options), "", &reason))
        return Print("", ErrorText(inv.command, "cannot serve: " + reason), kExitController);
    if (!OpenJournal(inv.options, held))
        return kExitController;
    std::string why;
    // The simulated motors start where the journal says they stand, so the
    // two agree; an actuator in doubt stays in doubt until accepted.
    if (inv.options.simulator && !simulator.Start(rig.m_table.m_nPos, &why))
        return Print("", ErrorText(inv.command, "cannot start the simulator: " + why),
                     kExitController);
    if (!rig.Connect(held.settings.portIndex)) {
        std::string err;
        for (const std::string& m : held.op.TakeMessages())
            err += m + "\n";
        return Print("", ErrorText(inv.command, err), kExitController);
    }
    std::fprintf(stderr, "%s: serving; \"%s quit\" or Ctrl+C ends it\n", kProgram, kProgram);
    server.Run();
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
    // The table a start here would read: the one the doubts are judged on.
    Held held;
    held.rig.LoadTable(o.config.c_str());
    for (const std::string& name : RigNames())
        rigs.push_back(LookAtRig(name, folder, held.rig.m_table));
    if (o.json)
        return Print(RigsJson(rigs), "", kExitDone);
    return Print(RigLines(rigs),
                 rigs.empty() ? std::string(kProgram) +
                                    ": no rig has settings or a journal for this user yet\n"
                              : "",
                 kExitDone);
}

// "positions import FILE", "positions export FILE": the caller's file and
// the rig's list, here whatever serves the rig.
int TransferList(const Invocation& inv) {
    const std::string folder = StateFolder(RigOf(inv.options));
    std::string why;
    const bool done = inv.command.list == ListAction::Import
                          ? ImportPositionList(folder, inv.command.file, &why)
                          : ExportPositionList(folder, inv.command.file, &why);
    if (done)
        return kExitDone;
    return Print("", ErrorText(inv.command, why), kExitBadRequest);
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
        std::fputs(UsageText(ThisHelpPlatform()).c_str(), stdout);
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

    if (inv.command.verb == Verb::Positions && inv.command.list != ListAction::Show)
        return TransferList(inv);
    CatchInterrupts();
    if (inv.command.verb == Verb::Serve)
        return Serve(inv);
    int code = 0;
    ReadFiles read;
    if (CallServer(inv, sequence, &read, &code))
        return code;
    switch (inv.command.verb) {
    case Verb::Stop:
        // What a stop asks for holds already.
        return Print(
            "", ErrorText(inv.command, "no running " + RunningName(RigOf(o)) + ": nothing moves"),
            kExitDone);
    case Verb::Quit:
        return Print(
            "",
            ErrorText(inv.command, "no steprig-cmd serve is running for " + RunningName(RigOf(o))),
            kExitBadRequest);
    default:
        return RunHere(inv, read);
    }
}

} // namespace

} // namespace steprig

int main(int argc, char* argv[]) {
    return steprig::Main(std::vector<std::string>(argv + 1, argv + argc));
}
