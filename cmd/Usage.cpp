/*
 * Builds the --help text by copying one fixed text and swapping each brace mark in it for the
 * words of the platform asked for. The marks stand where the platforms differ: the shell's name,
 * how a serve or a move is interrupted, how the rig's environment variable is written and how a
 * serve is put in the background. PlatformWords gives the pairs of mark and words, and UsageText
 * replaces the marks in that list's order. Each of the five marks occurs exactly once in the text,
 * so one replacement per pair leaves no mark behind.
 */
#include "cmd/Usage.h"

#include <utility>
#include <vector>

namespace steprig {

namespace {

// {NAME} marks what the platforms say in words of their own.
const char kText[] = R"(Usage: steprig-cmd [OPTIONS] COMMAND [ARGUMENTS]

Moves Steprig's four actuators from scripts and the {SHELL}, through the same
rules as the window: limits, backlash, chunks of 100 steps, status polls.
When a Steprig window or "steprig-cmd serve" runs for this user, the command
runs there (the window shows the move); otherwise it opens the port itself.

Commands:
  status                    the four actuators, one tab-separated line each:
                            number, name, steps, units, unit, lower limit,
                            upper limit, home (limits and home in steps);
                            positions in doubt are said on stderr (exit 4)
  move N AMOUNT             actuator N (1 ... 4) by AMOUNT steps, as GO with
                            "Incremental"
    --to                    AMOUNT is a target, as "Absolute"
    --units                 AMOUNT is in the actuator's units, as "unit"
    --clamp                 a target beyond a limit goes to the limit, as
                            GO does, and the answer says so; without it
                            such a request is refused (exit 1, nothing
                            sent); move, set and read take it
  home                      all four to their homes, as Reset (no question)
  set P1 P2 P3 P4           all four to these positions in steps, as Read
                            (no question)
  save FILE                 the four positions into a position file, as Save
                            (exit 4 while they are in doubt)
  define N VALUE            actuator N stands at VALUE steps now: sends
                            nothing, records it, clears N's doubt
    --units                 VALUE is in the actuator's units
  accept                    takes the four positions as they are: sends
                            nothing, records them, clears every doubt
  read FILE                 the actuators to the positions of FILE, as Read;
                            each line an optional sign and digits, white
                            space around, at most four lines: anything else
                            is refused as FILE:LINE: (exit 1)
  run FILE                  the commands of FILE, one a line, on one
                            connection; blank lines and lines starting with #
                            are skipped, "wait SECONDS" pauses; the whole file
                            is checked before anything is sent; a line
                            "goto NAME" drives to a named position
  positions                 the rig's named positions, one a line:
                            NAME = P1 P2 P3 P4 [order DIGITS] (steps)
  positions import FILE     replaces the list by FILE's, checked whole
                            first (FILE:LINE: for a damaged line, exit 1)
  positions export FILE     writes the list to FILE
  mark NAME [ORDER]         the four positions as they stand, under NAME;
                            ORDER (as 3124) says which actuator goes first
  unmark NAME               removes the named position NAME
  goto NAME                 all four to the named position, in its order, as
                            set; a name not there is refused (exit 1)
  limits                    each actuator's limits in steps, one
                            tab-separated line: number, lower, upper,
                            "sample" or "table"
  limits N LOW HIGH         sample limits of actuator N, inside the table's:
                            every request beyond them is refused as beyond
                            the table's, --clamp and GO cut to them
    --units                 LOW and HIGH are in the actuator's units
  limits N --clear          removes actuator N's sample limits
  stop                      ends the move the running Steprig is making,
                            after the chunk in flight (exit 0: nothing moves)
  serve                     connects and serves this user's steprig-cmd
                            calls, without a window, until "quit",
                            {SERVE_END}, then disconnects
  serve --simulator         the same on the built-in simulator, without
                            hardware: the rig "Steprig-simulator" with the
                            example table (--rig Steprig-simulator to reach
                            it; the user's other rigs stay untouched)
  quit                      ends a "serve" (a window stays open)
  rigs                      every rig of this user, one tab-separated line
                            each: name, who serves it (window, serve,
                            nobody), stored port, its device, the four
                            positions of its journal, whether they are
                            certain; opens no port

Options:
  --port N                  entry N of the port list (COM<N>, 1 ... 16);
                            default: the port Steprig stored (COM1 when
                            none is stored)
  --speed S                 1 ... 100; default: the speed Steprig stored
  --config FILE             the actuator table; default: config.txt in the
                            working folder
  --rig NAME                the rig NAME: its settings, stored ports,
                            journal and running Steprig (letters, digits,
                            space, "-", "_", "."; at most 64); default:
                            {RIG_VARIABLE}, else "Steprig"
  --json                    status and results as one JSON object
  --accept-positions        move or save even when the positions are in
                            doubt (as "accept" first)
  --estimate                with move, home, set, read, goto or run: says
                            how long it takes, by the protocol's timing,
                            and sends nothing (--json: the seconds)
  --help                    this text
  --version                 the version

Exit codes:
  0  done
  1  a bad command line or sequence line, a file that cannot be used, or
     a target beyond a limit without --clamp (nothing sent)
  2  the controller cannot be reached or stopped answering
  3  stopped ({INTERRUPT}, stop, or Stop in the window); the move ends
     after the chunk in flight
  4  the positions are in doubt (see accept, define, --accept-positions)
  5  the running Steprig is busy: it moves, or its window asks the operator
     something; only status and stop are served then
  6  the positions cannot be recorded; nothing further was sent

Examples:
  steprig-cmd status
  steprig-cmd --port 2 --speed 80 move 1 500
  steprig-cmd move --to --units 3 12.5
  steprig-cmd --json move 2 -100
  steprig-cmd set 0 0 1000 0
  steprig-cmd run scan.txt
  steprig-cmd --estimate run scan.txt
  steprig-cmd mark load 3124
  steprig-cmd goto load
  steprig-cmd limits 3 -0.5 2 --units
{SERVE_EXAMPLE}
  steprig-cmd move 1 100
  steprig-cmd quit
  steprig-cmd --rig Microscope move 1 100
  steprig-cmd --json rigs
)";

using Words = std::vector<std::pair<std::string, std::string>>;

// Windows gets its own list, and every other value, Linux included, gets the POSIX list. Both
// lists name the same five marks, so either platform's text comes out whole; a mark in the text
// that neither list names would be printed as written.
Words PlatformWords(HelpPlatform platform) {
    // Held as std::string so that "%" + variable concatenates, which two char arrays cannot do.
    // The name comes from kRigVariable, so the help names the variable the program reads:
    // STEPRIG_RIG becomes "%STEPRIG_RIG%" here and "$STEPRIG_RIG" below.
    const std::string variable = kRigVariable;
    // The serve example spans three lines. Its continuation lines are indented to the description
    // column of the text. Its first line brings its own two-space indent, because the mark stands
    // at the very start of a line.
    if (platform == HelpPlatform::Windows)
        return {
            {"{SHELL}", "command prompt"},
            {"{SERVE_END}", "Ctrl+C, Ctrl+Break or the console's close box"},
            {"{RIG_VARIABLE}", "%" + variable + "%"},
            {"{INTERRUPT}", "Ctrl+C or Ctrl+Break"},
            {"{SERVE_EXAMPLE}",
             "  start /b steprig-cmd serve\n"
             "                            (PowerShell: Start-Process -NoNewWindow\n"
             "                            .\\steprig-cmd.exe serve)"},
        };
    // Signals are listed as the ways to end a serve, and a trailing "&" puts the serve in the
    // background; the example carries the same two-space indent as the other examples.
    return {
        {"{SHELL}", "shell"},
        {"{SERVE_END}", "Ctrl+C, SIGTERM or SIGHUP"},
        {"{RIG_VARIABLE}", "$" + variable},
        {"{INTERRUPT}", "Ctrl+C, SIGTERM"},
        {"{SERVE_EXAMPLE}", "  steprig-cmd serve &"},
    };
}

} // namespace

// For each pair in order, replaces the first occurrence of the mark. For Windows, find("{SHELL}")
// gives the mark's offset, and replace(at, 7, "command prompt") swaps the mark's seven characters
// for the words. A second occurrence of a mark would stay, and a mark absent from the text is
// passed over.
std::string UsageText(HelpPlatform platform) {
    // The constant stays untouched; each call works on its own copy.
    std::string text = kText;
    // A range-for keeps the returned vector alive until the loop ends, so the references bound
    // here stay valid throughout.
    for (const auto& [mark, words] : PlatformWords(platform)) {
        const std::string::size_type at = text.find(mark);
        // find gives npos when the mark is missing, and the step is then skipped; replace given
        // npos as a position would throw std::out_of_range.
        if (at != std::string::npos)
            text.replace(at, mark.size(), words);
    }
    // Nothing is printed here; Main writes the text to standard output for --help.
    return text;
}

} // namespace steprig
