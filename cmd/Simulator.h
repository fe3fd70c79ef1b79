// "serve --simulator": the built-in controller simulator, steprig-sim, on a
// pseudo-terminal of its own, served under a rig of its own with the example
// table, so that trying Steprig needs no hardware and touches none of the
// user's rigs.
#pragma once

#include "script/Command.h"

#include <string>

namespace steprig {

constexpr char kSimulatorRig[] = "Steprig-simulator";

// The example table (the package's config.txt), written for the simulator.
extern const char kExampleTable[];

// Why the options cannot go with --simulator, or empty when they can: it
// picks the rig, the port and the table itself.
std::string SimulatorOptionProblem(const Options& o);

// One simulator process and its private folder (the table, the line's link,
// the motors' state file). Defined by the platform's file; on Windows, where
// there is no pseudo-terminal, Start fails saying so.
class SimulatorLine {
public:
    SimulatorLine() = default;
    SimulatorLine(const SimulatorLine&) = delete;
    SimulatorLine& operator=(const SimulatorLine&) = delete;
    // Stops the simulator and removes its folder.
    ~SimulatorLine();

    // Makes the private folder and writes the table into it; the line and
    // the state file get their names there. False with the reason.
    bool Prepare(std::string* why);
    // Starts the simulator found beside this program (or in the build tree's
    // sim/), its motors at `motors`, and waits for its line and its state.
    // False with the reason.
    bool Start(const int motors[kActuators], std::string* why);

    const std::string& Line() const { return m_line; }
    const std::string& Table() const { return m_table; }
    const std::string& State() const { return m_state; }

private:
    void Stop();

    std::string m_folder;
    std::string m_line;
    std::string m_table;
    std::string m_state;
    long m_pid = -1;
};

} // namespace steprig
