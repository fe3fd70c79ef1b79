// The simulator's command line.
#pragma once

#include "sim/SimFaults.h"
#include "sim/SimWire.h"

#include <string>

namespace steprig {

struct SimOptions {
    std::string strLink;
    std::string strLog;
    std::string strState;
    bool bLineRate = false;
    bool bQuiet = false;
    bool bHelp = false;
    // Bytes received before the simulator hangs up; -1 = never.
    long nHangupAfter = -1;
    // How long sent bytes are held back, as an adapter's latency timer does;
    // 0 sends them at once.
    long nLatencyMs = 0;
    // Where the motors stand at the start.
    int nStart[kSimMotors] = {};
    SimFaults faults;
};

// Parses argv[1 ...]; on failure returns false with a message in `error`.
// --help sets bHelp and needs no other option.
bool ParseSimOptions(int argc, const char* const* argv, SimOptions& options, std::string& error);

// The text printed by --help.
const char* SimHelpText();

} // namespace steprig
