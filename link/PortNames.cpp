/*
 * Resolves port indexes through two process-wide tables: overrides set by SetPortDevice, which are
 * always checked first, and the devices found by the platform scan, which are filled lazily on
 * first use and replaced whole by RefreshPortDevices.
 */
#include "link/PortNames.h"

#include <map>
#include <utility>

namespace steprig {

namespace {

std::map<int, std::string>& Overrides() {
    static std::map<int, std::string> table;
    return table;
}

struct Found {
    bool looked = false;
    std::map<int, PortDevice> devices; // by port index
};

Found& FoundDevices() {
    static Found found;
    return found;
}

// The device found for entry n; null when there is none.
const PortDevice* FoundFor(int n) {
    Found& f = FoundDevices();
    // An empty scan still sets looked, so a machine without devices is not rescanned on every
    // lookup.
    if (!f.looked)
        RefreshPortDevices();
    const auto it = f.devices.find(n);
    return it == f.devices.end() ? nullptr : &it->second;
}

const std::string* OverrideFor(int n) {
    const auto it = Overrides().find(n);
    return it == Overrides().end() ? nullptr : &it->second;
}

} // namespace

std::string PortDeviceName(int n) {
    if (const std::string* path = OverrideFor(n))
        return *path;
    const PortDevice* d = FoundFor(n);
    return d ? d->path : std::string();
}

std::string PortEntryText(int n) {
    std::string label;
    if (const std::string* path = OverrideFor(n))
        label = PortDeviceLabel(*path);
    else if (const PortDevice* d = FoundFor(n))
        label = d->label;
    // Index 0 reads "COM1", matching the settings key of that entry.
    std::string text = "COM" + std::to_string(n + 1);
    if (!label.empty())
        text += "  " + label;
    return text;
}

std::vector<int> PortListIndexes() {
    Found& f = FoundDevices();
    if (!f.looked)
        RefreshPortDevices();
    std::vector<int> indexes;
    for (int n = 0; n < kPortEntries; ++n)
        indexes.push_back(n);
    // Starting at kPortEntries skips indexes already listed, so each index appears once.
    for (auto it = f.devices.lower_bound(kPortEntries); it != f.devices.end(); ++it)
        indexes.push_back(it->first);
    return indexes;
}

// A device without an index takes the next entry after the one before it;
// none goes beyond the first kPortEntries that way.
void RefreshPortDevices() {
    Found& f = FoundDevices();
    f.devices.clear();
    int next = 0;
    for (PortDevice& d : FindPortDevices()) {
        // Devices with indexes -1, -1, 5, -1 take entries 0, 1, 5 and 6.
        const int n = d.index >= 0 ? d.index : next;
        if (d.index < 0 && n >= kPortEntries)
            continue;
        next = n + 1;
        // For a repeated index, emplace keeps the earlier device and drops the later one.
        f.devices.emplace(n, std::move(d));
    }
    f.looked = true;
}

void SetPortDevice(int index, const std::string& path) {
    if (path.empty())
        Overrides().erase(index);
    else
        Overrides()[index] = path;
}

void ClearPortDevices() {
    Overrides().clear();
}

} // namespace steprig
