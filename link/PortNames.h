// Which device file stands behind a port index. The list offers "COM1" ...
// "COM16"; on Linux the program maps an index to a device from its settings
// (group "Ports", key "COM<n+1>"), else to the n-th built-in serial port.
#pragma once

#include <string>

namespace steprig {

// The device to open for port index n: the override set for n, else
// "/dev/ttyS<n>".
std::string PortDeviceName(int n);

// Maps port index n to a device path; an empty path removes the override.
void SetPortDevice(int index, const std::string& path);

// Removes every override.
void ClearPortDevices();

} // namespace steprig
