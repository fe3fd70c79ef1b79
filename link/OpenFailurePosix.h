// Why a serial device did not open, in one line for the operator: the
// system's own reason for the errno values an operator can act on.
#pragma once

#include <string>

namespace steprig {

// "<device>: no such device.", "<device>: permission denied. ...",
// "<device>: held by another program.", and so on; `entry` ("COM4") stands
// in for the device when the entry has none.
std::string OpenFailureLine(int err, const std::string& device, const std::string& entry);

} // namespace steprig
