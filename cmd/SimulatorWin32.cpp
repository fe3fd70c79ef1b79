// Windows has no pseudo-terminal for the simulator to play the controller on.
#include "cmd/Simulator.h"

namespace steprig {

bool SimulatorLine::Prepare(std::string* why) {
    *why = "the simulator needs a pseudo-terminal, which Windows lacks: "
           "\"serve --simulator\" runs on Linux";
    return false;
}

bool SimulatorLine::Start(const int[kActuators], std::string* why) {
    return Prepare(why);
}

void SimulatorLine::Stop() {}

SimulatorLine::~SimulatorLine() {
    Stop();
}

} // namespace steprig
