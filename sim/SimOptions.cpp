/*
 * Parses the simulator's command line into SimOptions and holds the --help text. Each option is
 * matched in turn. Options with a value take the next argument. Numbers must be whole, in range
 * and not below a minimum. A later option of the same name overwrites an earlier one. Parsing
 * fails at the first bad argument, and also when no --link was given.
 */
#include "sim/SimOptions.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace steprig {

namespace {

const char kHelp[] =
    R"(Usage: steprig-sim --link PATH [options]

Plays the stepper controller on a pseudo-terminal. Prints the terminal's path
on one line, serves until SIGINT or SIGTERM, then removes the link, prints its
state (unless --quiet) and exits 0.

Options:
  --link PATH       put a symlink to the terminal at PATH (required); a stale
                    symlink there is replaced, anything else is left alone
  --log FILE        write every byte received and sent to FILE, one line per
                    byte: seconds since start, rx or tx, the byte in two
                    uppercase hex digits, e.g. "12.345678 rx 40"
  --state FILE      keep FILE current (rewritten whole after every command and
                    when a motion ends), one key=value per line:
                      pos1 ... pos4    motor positions in signed steps
                      moving_a/_b      1 while the channel's motor runs
                      connect_a/_b     1 after connect, 0 after disconnect
                      speed_a/_b       last speed code of the channel (4 at start)
                      bytes_rx/tx      bytes received and sent
                      connect_cmds, disconnect_cmds, select_cmds,
                      direction_cmds, speed_cmds, steps_cmds, status_queries
                                       commands seen per kind, both channels
                      steps_while_moving
                                       step commands that came while their
                                       channel's motor still ran
                      errors           protocol errors so far
                      error1 ...       the last 5 error descriptions, newest first
                      tx_dropped       answers lost because nobody read them
                      hung_up          1 after --hangup-after took effect
  --motors P1,P2,P3,P4
                    start the motors at these signed step positions (0 each
                    by default)
  --line-rate       pace the line like 57600 baud 8N2: bytes are taken and sent
                    one every 11/57600 s, and bytes that follow each other keep
                    that schedule however late the simulator wakes
  --never-answer    give no answer to status queries
  --busy N          answer busy (1) to the first N status queries whatever the
                    motors do; -1 for ever
  --stop-after N    answer N status queries, then none
  --garbage         a noisy line: send one stray random nonzero byte before
                    every status answer and after every other command
  --echo            a line that echoes: send back every byte received, before
                    any answer to it
  --latency MS      hold back what is sent as a USB adapter's latency timer
                    does: the first byte waits MS milliseconds, and every byte
                    that came meanwhile leaves with it in one transfer
  --hangup-after N  after N received bytes close the terminal (the client sees a
                    hang-up), then keep running until SIGINT or SIGTERM
  --quiet           print only the terminal's path: no protocol errors on
                    stderr, no state at exit
  --help            print this text

The controller: address byte 0x40 selects channel A (motors #1, #2), 0xC0
channel B (#3, #4, every following byte with bit 7 set). Commands R connect,
r disconnect, m/M select first/second motor, D/d direction up/down, V k speed
code, s n step (1 ... 100 steps of k ms each), S status (answers 1 while the
channel's motor runs, 0 when it has finished). A step command that arrives
while its channel still moves is queued and runs after the running one.
Commands are carried out whether or not the channel is connected. A byte that
is no command, a missing address byte, a byte whose bit 7 does not fit its
channel, a step count outside 1 ... 100 and a speed code outside 3 ... 126 are
protocol errors: counted, described, and the command is dropped.
)";

// Accepts only a whole decimal number, with nothing after it, not out of long range and not below
// `minimum`. A null or empty text is false, so a missing value fails too. For example "-1" passes
// with minimum -1, while "5x" and "" fail.
bool ParseCount(const char* text, long minimum, long& value) {
    if (!text || !*text)
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text, &end, 10);
    return errno == 0 && *end == '\0' && value >= minimum;
}

// Four signed step positions, separated by commas.
bool ParsePositions(const char* text, int out[kSimMotors]) {
    if (!text)
        return false;
    // Each number must be followed by a comma, and the last one by the end of the text. So
    // "1,-2,3,4" is taken, while "1,2,3" and "1,2,3,4," fail. Values outside int range are
    // rejected before the cast.
    for (int k = 0; k < kSimMotors; ++k) {
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text, &end, 10);
        if (errno != 0 || end == text || value < INT_MIN || value > INT_MAX ||
            *end != (k + 1 < kSimMotors ? ',' : '\0'))
            return false;
        out[k] = static_cast<int>(value);
        // Skips the comma. After the fourth number this points past the end but is never read.
        text = end + 1;
    }
    return true;
}

} // namespace

const char* SimHelpText() {
    return kHelp;
}

// Scans argv from index 1. `next` is the following argument or null. The option lambdas step `i`
// past a value they consume.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // The value is taken as given, even if it looks like an option: "--link --quiet" sets the
        // link to "--quiet".
        auto needValue = [&](std::string& target) {
            if (!next) {
                error = arg + " needs a value";
                return false;
            }
            target = next;
            ++i;
            return true;
        };
        auto needCount = [&](long minimum, long& target) {
            if (!ParseCount(next, minimum, target)) {
                error = arg + " needs a whole number of at least " + std::to_string(minimum);
                return false;
            }
            ++i;
            return true;
        };
        long count = 0;
        // Returns at once, ignoring the arguments after it and skipping the --link check.
        if (arg == "--help" || arg == "-h") {
            options.bHelp = true;
            return true;
        } else if (arg == "--link") {
            if (!needValue(options.strLink))
                return false;
        } else if (arg == "--log") {
            if (!needValue(options.strLog))
                return false;
        } else if (arg == "--state") {
            if (!needValue(options.strState))
                return false;
        } else if (arg == "--motors") {
            // On failure some of nStart may already be overwritten, but false is returned.
            if (!ParsePositions(next, options.nStart)) {
                error = arg + " needs four whole numbers separated by commas";
                return false;
            }
            ++i;
        } else if (arg == "--line-rate") {
            options.bLineRate = true;
        } else if (arg == "--quiet") {
            options.bQuiet = true;
        } else if (arg == "--never-answer") {
            options.faults.bNeverAnswer = true;
        } else if (arg == "--garbage") {
            options.faults.bGarbage = true;
        } else if (arg == "--echo") {
            options.faults.bEcho = true;
        } else if (arg == "--latency") {
            if (!needCount(0, options.nLatencyMs))
                return false;
        } else if (arg == "--busy") {
            // -1 is allowed here for "busy for ever".
            if (!needCount(-1, count))
                return false;
            options.faults.nBusy = count;
        } else if (arg == "--stop-after") {
            // The minimum is 0, so the "no limit" value -1 comes only from the default when the
            // option is absent.
            if (!needCount(0, count))
                return false;
            options.faults.nStopAfter = count;
        } else if (arg == "--hangup-after") {
            // 0 is allowed: the server hangs up before serving any byte.
            if (!needCount(0, options.nHangupAfter))
                return false;
        } else {
            error = "unknown option " + arg;
            return false;
        }
    }
    // Checked only after all arguments, since --link may come anywhere.
    if (options.strLink.empty()) {
        error = "--link PATH is required";
        return false;
    }
    return true;
}

} // namespace steprig
