/*
 * Holds the example actuator table that the simulator runs with, and says which command-line
 * options cannot be combined with --simulator, because the simulator picks its own rig, line and
 * table.
 */
#include "cmd/Simulator.h"

namespace steprig {

// Kept equal to scripts/package/config.txt; a unit test compares them.
const char kExampleTable[] =
    R"(Steprig actuators. One line per actuator, #1 to #4 in this order:
k.pos:"NAME";MIN;MAX;"UNIT";STEPS;HOME;BACKLASH
MIN and MAX are the ends of the range in the unit, STEPS the motor steps
across that range, HOME the start position in steps (each actuator is taken
to stand at its home when the program starts), BACKLASH the steps taken up
when approaching from one side (-100 to 100). Lines without the tag are
ignored, like these.
1.pos:"X stage";-25;25;"mm";50000;0;20
2.pos:"Y stage";-25;25;"mm";50000;0;20
3.pos:"Z focus";-5;5;"mm";20000;0;-40
4.pos:"Rotation";-180;180;"deg";72000;0;0
)";

// Conflicts are checked in the order rig, port, table, and only the first is reported. A --rig
// naming the simulator's own rig is accepted, and a negative portIndex means no port was given.
std::string SimulatorOptionProblem(const Options& o) {
    if (o.rigGiven && o.rig != kSimulatorRig)
        return std::string("--simulator serves the rig \"") + kSimulatorRig +
               "\": --rig is not for it";
    if (o.portIndex >= 0)
        return "--simulator brings its own line: --port is not for it";
    if (o.configGiven)
        return "--simulator brings the example table: --config is not for it";
    return "";
}

} // namespace steprig
