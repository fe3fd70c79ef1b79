// Finds the serial devices of a Linux machine by reading /dev and sysfs
// directly, with no udev library, rules or daemon: the built-in UARTs that
// answer as serial ports first, then every adapter that /dev/serial/by-id
// names. A folder that holds dev/ and sys/ can stand in for the machine's
// own, so that tests describe a machine as a small tree of files.
#pragma once

#include "link/PortNames.h"

#include <string>
#include <vector>

namespace steprig {

// The devices under `root` ("" or "/" for the machine's own), in the order
// of the entries they take: /dev/ttyS<n> in the order of n where sysfs gives
// a UART type and the port carries no console, then /dev/serial/by-id/* in
// the byte order of their names, each opened by its by-id path so that it
// keeps its entry whatever ttyUSB<n> the kernel gave it this time.
std::vector<PortDevice> ScanSerialPorts(const std::string& root);

// The short label of `path`: an adapter's bus and model for a by-id path
// ("USB FT232R"), the name below /dev otherwise ("ttyS0", "pts/3"), else the
// file's own name ("simulator" for a link named so).
std::string DescribeSerialDevice(const std::string& path, const std::string& root);

// The tree that FindPortDevices and PortDeviceLabel read; looks anew.
void SetPortScanRoot(const std::string& root);

} // namespace steprig
