// The state file: one `key=value` per line, rewritten whole after every
// command so that a reader always sees a complete, current copy.
#pragma once

#include "sim/SimController.h"

#include <map>
#include <string>

namespace steprig {

// Keys: pos1 ... pos4 (signed steps), moving_a/_b, connect_a/_b (0 or 1),
// speed_a/_b (last speed code), bytes_rx, bytes_tx, connect_cmds,
// disconnect_cmds, select_cmds, direction_cmds, speed_cmds, steps_cmds,
// steps_while_moving (step commands that came while their channel still
// moved), status_queries, errors (protocol errors so far), error1 ... error5 (the
// most recent descriptions, error1 the newest), tx_dropped (answers lost
// because nobody read the terminal), hung_up (0 or 1).
struct SimLineState {
    long nTxDropped = 0;
    bool bHungUp = false;
};
std::string FormatSimState(const SimController& controller, const SimLineState& line);
// The keys and values of a state text, for the programs that read the file.
std::map<std::string, std::string> ParseSimState(const std::string& text);

// Writes `text` to `path` through a temporary file beside it and a rename,
// so that no reader sees half a file. False on any failure.
bool WriteFileAtomically(const std::string& path, const std::string& text);

} // namespace steprig
