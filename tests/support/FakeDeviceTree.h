// A folder that stands in for a machine's /dev and /sys, holding just what
// the port scan reads: device files, the sysfs attributes of ttys and USB
// devices, and the links of /dev/serial/by-id. Removed with all it holds.
#pragma once

#include "TempFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace steprig::test {

class FakeDeviceTree {
public:
    FakeDeviceTree() {
        std::filesystem::create_directories(Path("dev"));
        std::filesystem::create_directories(Path("sys/class/tty"));
    }

    const std::string& Root() const { return m_folder.Root(); }
    std::string Path(const std::string& relative) const { return m_folder.Path(relative); }

    // /dev/ttyS<n> with the UART type sysfs gives (0: no UART behind it);
    // `console` marks it as carrying the system console.
    void AddUart(int n, int type = 4, bool console = false) {
        const std::string name = "ttyS" + std::to_string(n);
        Write("dev/" + name, "");
        Write("sys/class/tty/" + name + "/type", std::to_string(type) + "\n");
        Write("sys/class/tty/" + name + "/console", console ? "Y\n" : "N\n");
    }
    // The consoles the kernel writes to, as console/active lists them.
    void SetActiveConsoles(const std::string& names) {
        Write("sys/class/tty/console/active", names + "\n");
    }

    // A USB adapter plugged in as /dev/<tty>: its sysfs device below a USB
    // device with these strings (none when product is empty), and its by-id
    // link to ../../<tty>. `usbPort` tells apart adapters in one tree.
    void PlugAdapter(const std::string& byIdName, const std::string& tty,
                     const std::string& product = "", const std::string& serial = "",
                     int usbPort = 1) {
        const std::string usb = "sys/devices/usb1/1-" + std::to_string(usbPort);
        const std::string port = usb + "/1-" + std::to_string(usbPort) + ":1.0/" + tty;
        std::filesystem::create_directories(Path(port));
        if (!product.empty())
            Write(usb + "/product", product + "\n");
        if (!serial.empty())
            Write(usb + "/serial", serial + "\n");
        Write("dev/" + tty, "");
        std::filesystem::create_directories(Path("sys/class/tty/" + tty));
        Link("sys/class/tty/" + tty + "/device", "../../../../" + port);
        Link("dev/serial/by-id/" + byIdName, "../../" + tty);
    }
    // Takes the adapter away again, as unplugging does.
    void UnplugAdapter(const std::string& byIdName, const std::string& tty, int usbPort = 1) {
        std::filesystem::remove(Path("dev/serial/by-id/" + byIdName));
        std::filesystem::remove(Path("dev/" + tty));
        std::filesystem::remove_all(Path("sys/class/tty/" + tty));
        std::filesystem::remove_all(Path("sys/devices/usb1/1-" + std::to_string(usbPort)));
    }
    // A by-id link to any target, such as a test's pseudo-terminal.
    void AddByIdLink(const std::string& name, const std::string& target) {
        Link("dev/serial/by-id/" + name, target);
    }

private:
    void Write(const std::string& relative, const std::string& text) {
        const std::filesystem::path p = Path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p) << text;
    }
    void Link(const std::string& relative, const std::string& target) {
        const std::filesystem::path p = Path(relative);
        std::filesystem::create_directories(p.parent_path());
        std::filesystem::remove(p);
        std::filesystem::create_symlink(target, p);
    }

    TempFolder m_folder;
};

} // namespace steprig::test
