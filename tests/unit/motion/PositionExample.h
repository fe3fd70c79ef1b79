// Four positions and the bytes of their position file, for the save tests
// of every platform.
#pragma once

#include "model/ActuatorTable.h"

namespace steprig::test {

inline const int kExample[kActuators] = {120, 0, -35, 20000};
inline constexpr char kExampleBytes[] = "120\r\n0\r\n-35\r\n20000\r\n";

} // namespace steprig::test
