// steprig-cmd: Steprig's actuators from scripts and the shell, on the same
// rig as the window. Parses the request, reads the settings and the table,
// runs the request and disconnects on every way out.

#include "cmd/Command.h"
#include "cmd/CommandRunner.h"
#include "cmd/Interrupt.h"
#include "cmd/ScriptOperator.h"
#include "cmd/Sequence.h"
#include "cmd/StoredSettings.h"
#include "cmd/Usage.h"
#include "journal/JournalFiles.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "motion/FileReplace.h"
#include "rig/Rig.h"

#include <cstdio>
#include <string>
#include <vector>

namespace steprig {

namespace {

constexpr char kProgram[] = "steprig-cmd";

int BadRequest(const std::string& why) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help'.\n", kProgram, why.c_str(), kProgram);
    return kExitBadRequest;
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

int Main(const std::vector<std::string>& args) {
    Invocation inv;
    std::string error;
    if (!ParseArguments(args, &inv, &error))
        return BadRequest(error);
    const Options& o = inv.options;
    if (o.help) {
        std::fputs(kUsage, stdout);
        return kExitDone;
    }
    if (o.version) {
        std::printf("%s %s\n", kProgram, STEPRIG_VERSION);
        return kExitDone;
    }
    if (inv.command.verb == Verb::Run) {
        if (!LoadSequence(inv.command.file, &inv.command.lines, &error)) {
            std::fprintf(stderr, "%s\n", error.c_str());
            return kExitBadRequest;
        }
    }
    if (!TableReadable(o))
        return BadRequest(o.config + ": cannot be read");

    const StoredSettings stored = ReadStoredSettings();
    for (int n = 0; n < kPortEntries; ++n)
        if (!stored.devices[n].empty())
            SetPortDevice(n, stored.devices[n]);

    CatchInterrupts();
    CSerialPort port;
    ScriptOperator op;
    Rig rig(port, op, RealClock());
    const std::string problems = rig.LoadTable(o.config.c_str());
    if (!problems.empty())
        std::fprintf(stderr, "%s: %s\n", kProgram, OneLine(problems).c_str());
    // The positions are where the window's journal left them; a journal that
    // another program records into is neither read nor written.
    std::string refusal;
    if (!rig.OpenJournal(DefaultStateFolder(), &refusal)) {
        std::fprintf(stderr, "%s: %s\n", kProgram, refusal.c_str());
        return kExitController;
    }
    for (const std::string& m : op.TakeMessages())
        std::fprintf(stderr, "%s: %s\n", kProgram, OneLine(m).c_str());
    // Every wait of a move passes here at least every 20 ms: an interrupt
    // ends the move after the chunk in flight.
    RealClock().SetIdleHook([&rig] {
        if (Interrupted())
            rig.m_link.RequestStop();
    });

    RunSettings settings;
    settings.portIndex = o.portIndex >= 0 ? o.portIndex : stored.port;
    settings.speed = o.speed >= 0 ? o.speed : stored.speed;
    settings.json = o.json;
    settings.acceptPositions = o.acceptPositions;
    CommandRunner runner(rig, op, RealClock(), settings, &Interrupted);
    const CommandResult result = runner.Execute(inv.command);
    rig.Disconnect();
    RealClock().SetIdleHook(nullptr);

    std::fputs(result.out.c_str(), stdout);
    std::fflush(stdout);
    std::string err = result.err;
    for (std::size_t b = 0; b < err.size();) {
        const std::size_t e = err.find('\n', b);
        const std::string line = err.substr(b, e - b);
        // A sequence's lines name their file already.
        if (inv.command.verb == Verb::Run)
            std::fprintf(stderr, "%s\n", line.c_str());
        else
            std::fprintf(stderr, "%s: %s\n", kProgram, line.c_str());
        b = e == std::string::npos ? err.size() : e + 1;
    }
    return result.exitCode;
}

} // namespace

} // namespace steprig

int main(int argc, char* argv[]) {
    return steprig::Main(std::vector<std::string>(argv + 1, argv + argc));
}
