/*
 * Writes the simulator's state as key=value lines, puts a file in place by renaming a finished
 * temporary copy, and reads such text back into a map. FormatSimState gets its values from the
 * controller and the line state. ParseSimState takes that text apart again by key.
 */
#include "sim/SimState.h"

#include <cstdio>
#include <sstream>
#include <unistd.h>

namespace steprig {

namespace {

// Booleans passed here are printed as 0 or 1.
void Put(std::ostringstream& out, const char* key, long value) {
    out << key << '=' << value << '\n';
}

} // namespace

std::string FormatSimState(const SimController& controller, const SimLineState& line) {
    std::ostringstream out;
    const char* const posKeys[kSimMotors] = {"pos1", "pos2", "pos3", "pos4"};
    for (int motor = 0; motor < kSimMotors; ++motor)
        Put(out, posKeys[motor], controller.Motors().Position(motor));
    Put(out, "moving_a", controller.Motors().Moving(0));
    Put(out, "moving_b", controller.Motors().Moving(1));
    Put(out, "connect_a", controller.Connected(0));
    Put(out, "connect_b", controller.Connected(1));
    Put(out, "speed_a", controller.SpeedCode(0));
    Put(out, "speed_b", controller.SpeedCode(1));
    const SimCounters& counters = controller.Counters();
    Put(out, "bytes_rx", counters.nBytesRx);
    Put(out, "bytes_tx", counters.nBytesTx);
    Put(out, "connect_cmds", counters.nConnect);
    Put(out, "disconnect_cmds", counters.nDisconnect);
    Put(out, "select_cmds", counters.nSelect);
    Put(out, "direction_cmds", counters.nDirection);
    Put(out, "speed_cmds", counters.nSpeed);
    Put(out, "steps_cmds", counters.nSteps);
    Put(out, "steps_while_moving", counters.nStepsWhileMoving);
    Put(out, "status_queries", counters.nStatus);
    Put(out, "errors", counters.nErrors);
    const auto& errors = controller.Errors();
    int index = 1;
    // Walks the error list backwards, so error1 is the last entry in it.
    for (auto it = errors.rbegin(); it != errors.rend(); ++it, ++index)
        out << "error" << index << '=' << *it << '\n';
    Put(out, "tx_dropped", line.nTxDropped);
    Put(out, "hung_up", line.bHungUp);
    return out.str();
}

bool WriteFileAtomically(const std::string& path, const std::string& text) {
    // The temporary name includes the process id, so two simulators writing next to each other do
    // not share a temporary file.
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    std::FILE* file = std::fopen(temp.c_str(), "w");
    if (!file)
        return false;
    const bool bWritten = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool bClosed = std::fclose(file) == 0;
    // The rename happens only after a full write and a successful close. A reader then sees either
    // the old file or the new one whole. On any failure the temporary file is removed and the old
    // file is left untouched.
    if (!bWritten || !bClosed || std::rename(temp.c_str(), path.c_str()) != 0) {
        std::remove(temp.c_str());
        return false;
    }
    return true;
}

std::map<std::string, std::string> ParseSimState(const std::string& text) {
    std::map<std::string, std::string> state;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        // Splits at the first '=', so a value such as an error text keeps any '=' of its own.
        // Lines without '=' are skipped, and a repeated key keeps its last value.
        const size_t eq = line.find('=');
        if (eq != std::string::npos)
            state[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return state;
}

} // namespace steprig
