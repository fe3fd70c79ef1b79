// steprig-cmd: Steprig's actuators from scripts and the shell, on the same
// rig as the window. A running Steprig (a window, or "steprig-cmd serve")
// carries the command out when there is one; otherwise the command reads the
// settings and the table, runs the request itself and disconnects on every
// way out.

#include "cmd/Command.h"
#include "cmd/CommandRunner.h"
#include "cmd/HeadlessServer.h"
#include "cmd/Interrupt.h"
#include "cmd/Output.h"
#include "cmd/Request.h"
#include "cmd/Sequence.h"
#include "cmd/ServingOperator.h"
#include "cmd/Usage.h"
#include "cmd/WorkingFolder.h"
#include "control/ControlClient.h"
#include "journal/JournalFiles.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "motion/FileReplace.h"
#include "rig/Rig.h"
#include "settings/RigName.h"
#include "settings/SettingsNames.h"
#include "settings/StoredSettings.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace steprig {

namespace {

// How long the serve loop sleeps when nothing has arrived: short beside a
// call's own cost, long enough to leave the processor alone.
constexpr int kServeSliceMs = 2;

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

// The running Steprig's answer, or nothing when none serves. Ctrl+C while it
// runs the command asks it to stop the move; its answer then says how the
// move ended.
bool CallServer(const Invocation& inv, int* code) {
    const std::string folder = WorkingFolder();
    if (folder.empty())
        return false;
    bool stopSent = false;
    const ControlCall call = CallEndpoint(RequestFor(inv, folder), [&] {
        if (!Interrupted() || stopSent)
            return;
        stopSent = true;
        Invocation stop;
        stop.command.verb = Verb::Stop;
        CallEndpoint(RequestFor(stop, folder));
    });
    switch (call.result) {
    case ControlCall::Result::kNoEndpoint:
        return false;
    case ControlCall::Result::kFailed:
        *code = Print("", std::string(kProgram) + ": " + call.reason + "\n", kExitController);
        return true;
    case ControlCall::Result::kAnswered:
        break;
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

// The rig the command is for: --rig, else $STEPRIG_RIG, else "Steprig".
std::string RigOf(const Options& o) {
    if (o.rigGiven)
        return o.rig;
    const char* env = std::getenv("STEPRIG_RIG");
    return env && env[0] ? env : kProfileProgram;
}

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
// another program records into is neither read nor written. False, said on
// stderr, when it cannot be had.
bool OpenJournal(Held& held) {
    std::string refusal;
    if (!held.rig.OpenJournal(DefaultStateFolder(), &refusal)) {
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
    if (!OpenJournal(held))
        return kExitController;
    Rig& rig = held.rig;
    // Every wait of a move passes here at least every 20 ms: an interrupt
    // ends the move after the chunk in flight.
    RealClock().SetIdleHook([&rig] {
        if (Interrupted())
            rig.m_link.RequestStop();
    });
    CommandRunner runner(rig, held.op, RealClock(), held.settings, &Interrupted);
    const CommandResult result = runner.Execute(inv.command);
    rig.Disconnect();
    RealClock().SetIdleHook(nullptr);
    return Print(result.out, ErrorText(inv.command, result.err), result.exitCode);
}

// "serve": connects, then carries out this user's scripts until "quit" or
// an interrupt, and disconnects.
int Serve(const Invocation& inv) {
    Held held;
    Prepare(inv.options, held);
    Rig& rig = held.rig;
    HeadlessServer server(rig, held.op, RealClock(), held.settings, &Interrupted);
    std::string reason;
    if (!server.Open("", &reason))
        return Print("", ErrorText(inv.command, "cannot serve: " + reason), kExitController);
    if (!OpenJournal(held))
        return kExitController;
    if (!rig.Connect(held.settings.portIndex)) {
        std::string err;
        for (const std::string& m : held.op.TakeMessages())
            err += m + "\n";
        return Print("", ErrorText(inv.command, err), kExitController);
    }
    RealClock().SetIdleHook([&] {
        if (Interrupted())
            rig.m_link.RequestStop();
        server.Service();
    });
    std::fprintf(stderr, "%s: serving; \"%s quit\" or Ctrl+C ends it\n", kProgram, kProgram);
    while (!server.Quitting() && !Interrupted()) {
        server.Service();
        std::this_thread::sleep_for(std::chrono::milliseconds(kServeSliceMs));
    }
    RealClock().SetIdleHook(nullptr);
    // Answers still being written get their last try before the port closes.
    server.Service();
    rig.Disconnect();
    return kExitDone;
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
    if (inv.command.verb == Verb::Run) {
        // Checked here, so that a bad line is told before anything runs,
        // wherever it runs; a serving Steprig reads the file again.
        if (!LoadSequence(inv.command.file, &inv.command.lines, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitBadRequest;
        }
    }
    if (!TableReadable(o))
        return BadRequest(o.config + ": cannot be read");

    CatchInterrupts();
    if (inv.command.verb == Verb::Serve)
        return Serve(inv);
    int code = 0;
    if (CallServer(inv, &code))
        return code;
    switch (inv.command.verb) {
    case Verb::Stop:
        return Print("", ErrorText(inv.command, "no running Steprig: nothing moves"),
                     kExitBadRequest);
    case Verb::Quit:
        return Print("", ErrorText(inv.command, "no steprig-cmd serve is running"),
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
