// Prints the sixteen entries of the port list as the program finds them
// without settings, one a line: "COM<n>", the device path and its label,
// separated by tabs (empty fields for an entry without a device). scripts/run
// reads it to tell whether any controller can be attached.
#include "link/PortNames.h"

#include <cstdio>

int main() {
    using namespace steprig;
    for (int n = 0; n < kPortEntries; ++n) {
        const std::string entry = PortEntryText(n);
        const std::string name = "COM" + std::to_string(n + 1);
        const std::string label =
            entry.size() > name.size() + 2 ? entry.substr(name.size() + 2) : "";
        std::printf("%s\t%s\t%s\n", name.c_str(), PortDeviceName(n).c_str(), label.c_str());
    }
    return 0;
}
