// The ports as Windows lists them, without opening any: the serial device
// map in the registry (HKLM\HARDWARE\DEVICEMAP\SERIALCOMM, one value per
// present port whose data is "COM<n>") says which ports exist, and the
// device manager's ports class gives the names it shows for them ("USB
// Serial Port (COM3)"). A port of the map that the class does not name
// (wine's ports, some drivers) shows its device name ("Serial2").
#include "link/PortNames.h"

#include <cwctype>
#include <map>
#include <string>
#include <vector>
// windows.h first: the device setup header needs its types.
#include <windows.h>

#include <setupapi.h>

namespace steprig {

namespace {

// The device manager's class of serial and parallel ports.
const GUID kPortsClass = {
    0x4D36E978, 0xE325, 0x11CE, {0xBF, 0xC1, 0x08, 0x00, 0x2B, 0xE1, 0x03, 0x18}};

std::string Utf8(const std::wstring& wide) {
    if (wide.empty())
        return {};
    const int size = static_cast<int>(wide.size());
    const int n = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return {};
    std::string text(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &text[0], n, nullptr, nullptr);
    return text;
}

// 1 ... kPortIndexes for "COM<n>" (any case, nothing after the digits);
// 0 for anything else.
int ComNumber(const std::wstring& text) {
    if (text.size() < 4 || text.size() > 7 || _wcsnicmp(text.c_str(), L"COM", 3) != 0)
        return 0;
    int n = 0;
    for (size_t i = 3; i < text.size(); ++i) {
        if (!std::iswdigit(text[i]))
            return 0;
        n = n * 10 + (text[i] - L'0');
    }
    return n >= 1 && n <= kPortIndexes ? n : 0;
}

// A registry string as stored, without the terminating zeros.
std::wstring Trimmed(const wchar_t* data, DWORD bytes) {
    std::wstring text(data, bytes / sizeof(wchar_t));
    while (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// COM number -> label from the serial device map: the device's own name,
// after its last backslash.
std::map<int, std::string> MappedPorts() {
    std::map<int, std::string> ports;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
        ERROR_SUCCESS)
        return ports;
    for (DWORD i = 0;; ++i) {
        wchar_t name[256];
        DWORD nameLength = 256;
        wchar_t data[64];
        DWORD dataBytes = sizeof data;
        DWORD type = 0;
        const LONG r = RegEnumValueW(key, i, name, &nameLength, nullptr, &type,
                                     reinterpret_cast<BYTE*>(data), &dataBytes);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        if (r != ERROR_SUCCESS || type != REG_SZ)
            continue;
        const int number = ComNumber(Trimmed(data, dataBytes));
        if (number == 0)
            continue;
        const std::wstring device(name, nameLength);
        const size_t slash = device.find_last_of(L'\\');
        ports[number] = Utf8(slash == std::wstring::npos ? device : device.substr(slash + 1));
    }
    RegCloseKey(key);
    return ports;
}

// COM number -> the name the device manager shows, without the " (COM<n>)"
// it ends with.
std::map<int, std::string> FriendlyNames() {
    std::map<int, std::string> names;
    const HDEVINFO set = SetupDiGetClassDevsW(&kPortsClass, nullptr, nullptr, DIGCF_PRESENT);
    if (set == INVALID_HANDLE_VALUE)
        return names;
    SP_DEVINFO_DATA info{};
    info.cbSize = sizeof info;
    for (DWORD i = 0; SetupDiEnumDeviceInfo(set, i, &info); ++i) {
        const HKEY key = SetupDiOpenDevRegKey(set, &info, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
        if (key == INVALID_HANDLE_VALUE)
            continue;
        wchar_t port[64];
        DWORD portBytes = sizeof port;
        DWORD type = 0;
        const bool named =
            RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(port),
                             &portBytes) == ERROR_SUCCESS &&
            type == REG_SZ;
        RegCloseKey(key);
        const std::wstring portName = named ? Trimmed(port, portBytes) : std::wstring();
        const int number = ComNumber(portName);
        wchar_t friendly[256];
        DWORD friendlyBytes = 0;
        if (number == 0 ||
            !SetupDiGetDeviceRegistryPropertyW(set, &info, SPDRP_FRIENDLYNAME, &type,
                                               reinterpret_cast<BYTE*>(friendly),
                                               sizeof friendly - sizeof(wchar_t), &friendlyBytes))
            continue;
        std::wstring text = Trimmed(friendly, friendlyBytes);
        const std::wstring suffix = L" (" + portName + L")";
        if (text.size() > suffix.size() &&
            _wcsicmp(text.c_str() + text.size() - suffix.size(), suffix.c_str()) == 0)
            text.resize(text.size() - suffix.size());
        names[number] = Utf8(text);
    }
    SetupDiDestroyDeviceInfoList(set);
    return names;
}

} // namespace

// Entry n is COM<n+1>, whether or not the port exists; a present port shows
// its name, and every present port above COM<kPortEntries> has an entry too.
std::vector<PortDevice> FindPortDevices() {
    std::map<int, std::string> present = MappedPorts();
    for (const auto& [number, name] : FriendlyNames())
        if (!name.empty())
            present[number] = name;
    std::vector<PortDevice> devices;
    for (int n = 0; n < kPortEntries; ++n) {
        const auto it = present.find(n + 1);
        devices.push_back(
            {"\\\\.\\COM" + std::to_string(n + 1), it == present.end() ? "" : it->second, n});
    }
    for (auto it = present.upper_bound(kPortEntries); it != present.end(); ++it)
        devices.push_back({"\\\\.\\COM" + std::to_string(it->first), it->second, it->first - 1});
    return devices;
}

std::string PortDeviceLabel(const std::string& /*path*/) {
    return {};
}

} // namespace steprig
