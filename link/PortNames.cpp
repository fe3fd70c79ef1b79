#include "link/PortNames.h"

#include <map>

namespace steprig {

namespace {

std::map<int, std::string>& Overrides() {
    static std::map<int, std::string> table;
    return table;
}

struct Found {
    bool looked = false;
    std::vector<PortDevice> devices;
};

Found& FoundDevices() {
    static Found found;
    return found;
}

// The device found for entry n; null when there is none.
const PortDevice* FoundFor(int n) {
    Found& f = FoundDevices();
    if (!f.looked)
        RefreshPortDevices();
    if (n < 0 || n >= kPortEntries || n >= static_cast<int>(f.devices.size()))
        return nullptr;
    return &f.devices[static_cast<size_t>(n)];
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
    std::string text = "COM" + std::to_string(n + 1);
    if (!label.empty())
        text += "  " + label;
    return text;
}

void RefreshPortDevices() {
    Found& f = FoundDevices();
    f.devices = FindPortDevices();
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
