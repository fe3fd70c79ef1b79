#include "link/PortNames.h"

#include <map>

namespace steprig {

namespace {

std::map<int, std::string>& Overrides() {
    static std::map<int, std::string> table;
    return table;
}

} // namespace

std::string PortDeviceName(int n) {
    const auto it = Overrides().find(n);
    if (it != Overrides().end())
        return it->second;
    return "/dev/ttyS" + std::to_string(n);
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
