// Windows has no pseudo-terminal for the simulator to play the controller on.
#include "cmd/Simulator.h"

namespace steprig {

bool SimulatorLine::Start(std::string* why) {
    *why = "the simulator needs a pseudo-terminal, which Windows lacks: "
           "\"serve --simulator\" runs on Linux";
    return false;
}

void SimulatorLine::Stop() {}

SimulatorLine::~SimulatorLine() {
    Stop();
}

} // namespace steprig
