// steprig-sim: the stepper controller on a pseudo-terminal.
#include "sim/SimByteLog.h"
#include "sim/SimLink.h"
#include "sim/SimOptions.h"
#include "sim/SimPty.h"
#include "sim/SimServer.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

using namespace steprig;

namespace {

// Set only by the signal handler. The server's run loop reads it, and volatile sig_atomic_t makes
// a write from a handler well defined.
volatile std::sig_atomic_t g_nStop = 0;

void OnStopSignal(int) {
    g_nStop = 1;
}

// Blocks SIGINT and SIGTERM outside the wait and returns the mask to wait with.
sigset_t CatchStopSignals() {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    sigset_t previous;
    // Blocked here, a stop signal stays pending while the server works and arrives only during its
    // wait.
    sigprocmask(SIG_BLOCK, &stopSignals, &previous);
    // The returned mask is the caller's old mask with both stop signals removed, so waiting with
    // it unblocks them.
    sigdelset(&previous, SIGINT);
    sigdelset(&previous, SIGTERM);
    return previous;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "steprig-sim: %s\n", message.c_str());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    SimOptions options;
    std::string error;
    if (!ParseSimOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "steprig-sim: %s\nTry steprig-sim --help.\n", error.c_str());
        // Option errors exit 2; later failures go through Fail and exit 1.
        return 2;
    }
    if (options.bHelp) {
        std::fputs(SimHelpText(), stdout);
        return 0;
    }
    const sigset_t waitMask = CatchStopSignals();
    SimByteLog log;
    if (!options.strLog.empty() && !log.Open(options.strLog, error))
        return Fail(error);
    SimPty pty;
    if (!pty.Open(error))
        return Fail(error);
    const std::string slave = pty.SlavePath();
    if (!PlaceSimLink(options.strLink, slave, error))
        return Fail(error);
    // The link is placed first, then the path is flushed at once, so a program reading this output
    // can open the terminal before the server starts.
    std::printf("%s\n", slave.c_str());
    std::fflush(stdout);

    SimServer server(options, pty, log);
    server.Run(g_nStop, waitMask);

    // Runs only after Run returns on a stop signal, so the link never points at a closed terminal
    // while the server lives.
    RemoveSimLink(options.strLink, slave);
    if (!options.bQuiet) {
        std::fputs(server.StateText().c_str(), stdout);
        std::fflush(stdout);
    }
    return 0;
}
