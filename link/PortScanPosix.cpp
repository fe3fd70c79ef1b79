// The serial devices of a Linux machine, read from /dev and sysfs. Nothing
// here opens a device: opening a port raises DTR on many adapters, and some
// controllers restart when it does.
#include "link/PortScanPosix.h"

#include "link/AdapterLabel.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace steprig {

namespace {

constexpr size_t kMaxLabel = 24;
// How far above a tty's sysfs device its USB device may sit (port, interface).
constexpr int kUsbDepth = 4;
constexpr char kUartPrefix[] = "ttyS";
constexpr char kById[] = "/dev/serial/by-id/";

std::string& ScanRoot() {
    static std::string root;
    return root;
}

// "" for the machine's own tree, else the folder without a trailing slash.
std::string NormalRoot(const std::string& root) {
    std::string r = root;
    while (!r.empty() && r.back() == '/')
        r.pop_back();
    return r;
}

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = readdir(dir)) {
        const std::string name = e->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(dir);
    return names;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The first line of a small sysfs file, without surrounding blanks.
std::string FirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
    while (!line.empty() && blank(static_cast<unsigned char>(line.back())))
        line.pop_back();
    const auto first = std::find_if_not(line.begin(), line.end(), blank);
    return std::string(first, line.end());
}

// n for "ttyS<n>", else -1.
int UartNumber(const std::string& name) {
    const size_t prefix = sizeof kUartPrefix - 1;
    if (name.compare(0, prefix, kUartPrefix) != 0 || name.size() == prefix ||
        name.size() > prefix + 4)
        return -1;
    for (size_t i = prefix; i < name.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(name[i])))
            return -1;
    return std::atoi(name.c_str() + prefix);
}

bool CarriesConsole(const std::string& sysTty, const std::string& name) {
    if (FirstLine(sysTty + "/" + name + "/console") == "Y")
        return true;
    std::istringstream active(FirstLine(sysTty + "/console/active"));
    std::string word;
    while (active >> word)
        if (word == name)
            return true;
    return false;
}

// The kernel makes ttyS<n> for every port it might have; only those whose
// sysfs entry gives a UART type (0 is "unknown") have one behind them.
bool AnswersAsUart(const std::string& sysTty, const std::string& name) {
    const std::string type = FirstLine(sysTty + "/" + name + "/type");
    char* end = nullptr;
    const long code = std::strtol(type.c_str(), &end, 10);
    return !type.empty() && end && *end == '\0' && code > 0;
}

std::vector<PortDevice> RealUarts(const std::string& root) {
    const std::string sysTty = root + "/sys/class/tty";
    std::vector<std::pair<int, std::string>> uarts;
    for (const std::string& name : FolderNames(root + "/dev")) {
        const int n = UartNumber(name);
        if (n >= 0 && AnswersAsUart(sysTty, name) && !CarriesConsole(sysTty, name))
            uarts.emplace_back(n, name);
    }
    std::sort(uarts.begin(), uarts.end());
    std::vector<PortDevice> devices;
    for (const auto& u : uarts)
        devices.push_back({root + "/dev/" + u.second, u.second});
    return devices;
}

// The sysfs folder of the USB device behind a by-id link: the nearest one
// above the tty's device that has a product string; empty when none.
std::string UsbDeviceFolder(const std::string& root, const std::string& link) {
    const std::string target = RealPath(link);
    const std::string sys = RealPath(root + "/sys");
    if (target.empty() || sys.empty())
        return {};
    const std::string tty = target.substr(target.find_last_of('/') + 1);
    std::string dir = RealPath(root + "/sys/class/tty/" + tty + "/device");
    for (int up = 0; up < kUsbDepth; ++up) {
        if (dir.size() <= sys.size() || dir.compare(0, sys.size() + 1, sys + "/") != 0)
            break;
        if (Exists(dir + "/product"))
            return dir;
        dir.erase(dir.find_last_of('/'));
    }
    return {};
}

AdapterFacts ReadAdapterFacts(const std::string& root, const std::string& name) {
    AdapterFacts facts{name, {}, {}};
    const std::string usb = UsbDeviceFolder(root, root + kById + name);
    if (!usb.empty()) {
        facts.product = FirstLine(usb + "/product");
        facts.serial = FirstLine(usb + "/serial");
    }
    return facts;
}

// Every name in by-id is an adapter, whatever it points to.
std::vector<PortDevice> Adapters(const std::string& root) {
    std::vector<std::string> names = FolderNames(root + kById);
    std::sort(names.begin(), names.end());
    std::vector<AdapterFacts> facts;
    for (const std::string& name : names)
        facts.push_back(ReadAdapterFacts(root, name));
    const std::vector<std::string> labels = AdapterLabels(facts);
    std::vector<PortDevice> devices;
    for (size_t i = 0; i < names.size(); ++i)
        devices.push_back({root + kById + names[i], labels[i].substr(0, kMaxLabel)});
    return devices;
}

} // namespace

std::vector<PortDevice> ScanSerialPorts(const std::string& root) {
    const std::string r = NormalRoot(root);
    std::vector<PortDevice> devices = RealUarts(r);
    const std::vector<PortDevice> adapters = Adapters(r);
    devices.insert(devices.end(), adapters.begin(), adapters.end());
    return devices;
}

std::string DescribeSerialDevice(const std::string& path, const std::string& root) {
    const std::string r = NormalRoot(root);
    const std::string byId = r + kById;
    const std::string dev = r + "/dev/";
    std::string label;
    if (path.compare(0, byId.size(), byId) == 0 && path.size() > byId.size())
        label = AdapterLabels({ReadAdapterFacts(r, path.substr(byId.size()))}).front();
    else if (path.compare(0, dev.size(), dev) == 0 && path.size() > dev.size())
        label = path.substr(dev.size());
    else
        label = path.substr(path.find_last_of('/') + 1);
    return label.substr(0, kMaxLabel);
}

void SetPortScanRoot(const std::string& root) {
    ScanRoot() = NormalRoot(root);
    RefreshPortDevices();
}

std::vector<PortDevice> FindPortDevices() {
    return ScanSerialPorts(ScanRoot());
}

std::string PortDeviceLabel(const std::string& path) {
    return DescribeSerialDevice(path, ScanRoot());
}

} // namespace steprig
