// Which device file stands behind a port index. The list offers "COM1" ...
// "COM16", then each port above COM16 that the platform found (Windows gives
// USB adapters such numbers); an entry opens the device that the settings
// name for it (group "Ports", key "COM<n+1>"), else the device the platform
// found for it when the devices were last looked for.
#pragma once

#include "core/Ports.h"

#include <string>
#include <vector>

namespace steprig {

// A device the platform offers for an entry: the path to open, and the short
// text the list shows beside the entry's name ("ttyS0", "USB FT232R").
struct PortDevice {
    std::string path;
    std::string label;
    // The port index the device belongs to; -1 takes the next free one of
    // the first kPortEntries, in the order of the list.
    int index = -1;
};

// The device to open for port index n: the override set for n, else the
// device found for n; empty when there is neither.
std::string PortDeviceName(int n);

// The list's text of entry n: "COM<n+1>", followed by two spaces and the
// device's label when the entry has a device.
std::string PortEntryText(int n);

// The port indexes the list offers, in its order: 0 ... kPortEntries - 1,
// then every index above them that has a device found, ascending.
std::vector<int> PortListIndexes();

// Looks for the devices anew; until the first call, the first use of an
// entry looks for them.
void RefreshPortDevices();

// Maps port index n to a device path; an empty path removes the override.
void SetPortDevice(int index, const std::string& path);

// Removes every override.
void ClearPortDevices();

// Defined by the platform's port file:
// the devices present, each with its index or in the order of the entries
// they take, and
std::vector<PortDevice> FindPortDevices();
// the label of a device named by an override.
std::string PortDeviceLabel(const std::string& path);

} // namespace steprig
