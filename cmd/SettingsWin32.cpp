// The window's settings on Windows: the registry key
// HKEY_CURRENT_USER\Software\<organization>\<program>\<section>.

#include "script/Numbers.h"
#include "cmd/StoredSettings.h"
#include "rig/SettingsNames.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace steprig {

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    // The first call only measures the length in wide characters; the second fills a buffer of
    // exactly that size. The same pattern is used in Utf8 below.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

std::string Utf8(const std::wstring& text) {
    if (text.empty())
        return std::string();
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                      nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<std::size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n,
                        nullptr, nullptr);
    return out;
}

// One section's key, opened for reading only; closed with the object.
class SectionKey {
public:
    // If the key cannot be opened, for example because the section was never written, m_key stays
    // null. Every read then fails, and the callers fall back to their defaults.
    explicit SectionKey(const char* section) {
        const std::wstring path = L"Software\\" + Wide(kProfileOrganization) + L"\\" +
                                  Wide(kProfileProgram) + L"\\" + Wide(section);
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_QUERY_VALUE, &m_key) !=
            ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~SectionKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    // Copying is disabled because the destructor closes m_key, and a copy would close the same
    // handle a second time.
    SectionKey(const SectionKey&) = delete;
    SectionKey& operator=(const SectionKey&) = delete;

    // The first query only learns the value's size, the second reads the value into `data`. Both
    // queries must succeed for the read to count.
    bool Read(const char* name, DWORD* type, std::vector<BYTE>* data) const {
        if (!m_key)
            return false;
        const std::wstring wname = Wide(name);
        DWORD size = 0;
        if (RegQueryValueExW(m_key, wname.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        data->assign(size, 0);
        return RegQueryValueExW(m_key, wname.c_str(), nullptr, type, data->data(), &size) ==
               ERROR_SUCCESS;
    }

    // A REG_SZ value; empty when absent or of another type.
    std::string Text(const char* name) const {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        if (!Read(name, &type, &data) || (type != REG_SZ && type != REG_EXPAND_SZ))
            return std::string();
        // The stored bytes usually end in one or more NUL wide characters. They are stripped here
        // so the text has no trailing NULs, and an odd byte count drops the last byte.
        std::wstring text(reinterpret_cast<const wchar_t*>(data.data()),
                          data.size() / sizeof(wchar_t));
        while (!text.empty() && text.back() == L'\0')
            text.pop_back();
        return Utf8(text);
    }

    // A REG_DWORD, or a REG_SZ holding a number, inside lo ... hi.
    int Int(const char* name, int def, int lo, int hi) const {
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
        if (!Read(name, &type, &data))
            return def;
        // A DWORD is range-checked like the INI values, and one outside lo ... hi gives `def`.
        if (type == REG_DWORD && data.size() >= sizeof(DWORD)) {
            DWORD n = 0;
            std::memcpy(&n, data.data(), sizeof n);
            return StoredInRange(static_cast<int>(n), def, lo, hi);
        }
        long long v = 0;
        // For any type other than DWORD, the value is read again as text; a non-text type reads as
        // empty there and so gives `def`.
        if (!ParseIntWord(Text(name), lo, hi, &v))
            return def;
        return static_cast<int>(v);
    }

private:
    HKEY m_key = nullptr;
};

} // namespace

StoredSettings ReadStoredSettings() {
    StoredSettings s = DefaultStoredSettings();
    // Each section is opened once, and its key closes when `device` or `ports` goes out of scope.
    const SectionKey device(kSectionDeviceSetup);
    s.port = device.Int(kKeyPort, kDefaultPort, kPortMin, kPortMax);
    s.speed = device.Int(kKeySpeed, kDefaultSpeed, kSpeedMin, kSpeedMax);
    const SectionKey ports(kSectionPorts);
    // Entries COM1 ... COMkPortEntries fill devices[0 ... kPortEntries-1], and a missing entry
    // leaves its slot empty.
    for (int n = 0; n < kPortEntries; ++n)
        s.devices[n] = ports.Text(("COM" + std::to_string(n + 1)).c_str());
    return s;
}

} // namespace steprig
