#include "cmd/Usage.h"

namespace steprig {

const char kUsage[] = R"(Usage: steprig-cmd [OPTIONS] COMMAND [ARGUMENTS]

Moves Steprig's four actuators from scripts and the shell, through the same
rules as the window: limits, backlash, chunks of 100 steps, status polls.
When a Steprig window or "steprig-cmd serve" runs for this user, the command
runs there (the window shows the move); otherwise it opens the port itself.

Commands:
  status                    the four actuators, one tab-separated line each:
                            number, name, steps, units, unit, lower limit,
                            upper limit, home (limits and home in steps)
  move N AMOUNT             actuator N (1 ... 4) by AMOUNT steps, as GO with
                            "Incremental"
    --to                    AMOUNT is a target, as "Absolute"
    --units                 AMOUNT is in the actuator's units, as "unit"
  home                      all four to their homes, as Reset (no question)
  set P1 P2 P3 P4           all four to these positions in steps, clamped to
                            the limits, as Read (no question)
  save FILE                 the four positions into a position file, as Save
  read FILE                 all four to the positions of FILE, as Read
  run FILE                  the commands of FILE, one a line, on one
                            connection; blank lines and lines starting with #
                            are skipped, "wait SECONDS" pauses; the whole file
                            is checked before anything is sent
  stop                      ends the move the running Steprig is making,
                            after the chunk in flight (exit 1: nothing moves)
  serve                     connects and serves this user's steprig-cmd
                            calls, without a window, until "quit", SIGTERM
                            or Ctrl+C, then disconnects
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
                            default: the port Steprig stored
  --speed S                 1 ... 100; default: the speed Steprig stored
  --config FILE             the actuator table; default: config.txt in the
                            working folder
  --rig NAME                the rig NAME: its settings, stored ports,
                            journal and running Steprig (letters, digits,
                            space, "-", "_", "."; at most 64); default:
                            $STEPRIG_RIG, else "Steprig"
  --json                    status and results as one JSON object
  --accept-positions        move even when the positions are in doubt
  --help                    this text
  --version                 the version

Exit codes:
  0  done
  1  a bad command line or sequence line, or a file that cannot be used
     (nothing sent)
  2  the controller cannot be reached or stopped answering
  3  stopped (Ctrl+C, stop, or Stop in the window); the move ends after
     the chunk in flight
  4  the positions are in doubt (see --accept-positions)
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
  steprig-cmd serve &   steprig-cmd move 1 100;  steprig-cmd quit
  steprig-cmd --rig Microscope move 1 100
  steprig-cmd --json rigs
)";

} // namespace steprig
