// The actuators a rig has, and the one check of an actuator taken from
// outside: an index 0 ... 3 inside the program, a number 1 ... 4 wherever
// the operator or a script names one.
#pragma once

namespace steprig {

constexpr int kActuators = 4;

constexpr bool IsActuatorIndex(int axis) {
    return axis >= 0 && axis < kActuators;
}

constexpr bool IsActuatorNumber(int number) {
    return number >= 1 && number <= kActuators;
}

} // namespace steprig
