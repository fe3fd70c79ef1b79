// Which device file stands behind a port index. The list offers "COM1" ...
// "COM16"; an entry opens the device that the settings name for it (group
// "Ports", key "COM<n+1>"), else the device the platform found for it when
// the devices were last looked for.
#pragma once

#include <string>
#include <vector>

namespace steprig {

constexpr int kPortEntries = 16;

// A device the platform offers for an entry: the path to open, and the short
// text the list shows beside the entry's name ("ttyS0", "USB FT232R").
struct PortDevice {
    std::string path;
    std::string label;
};

// The device to open for port index n: the override set for n, else the
// device found for n; empty when there is neither.
std::string PortDeviceName(int n);

// The list's text of entry n: "COM<n+1>", followed by two spaces and the
// device's label when the entry has a device.
std::string PortEntryText(int n);

// Looks for the devices anew; until the first call, the first use of an
// entry looks for them.
void RefreshPortDevices();

// Maps port index n to a device path; an empty path removes the override.
void SetPortDevice(int index, const std::string& path);

// Removes every override.
void ClearPortDevices();

// Defined by the platform's port file:
// the devices present, in the order of the entries they take, and
std::vector<PortDevice> FindPortDevices();
// the label of a device named by an override.
std::string PortDeviceLabel(const std::string& path);

} // namespace steprig
