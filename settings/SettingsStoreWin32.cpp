// The store on Windows: the registry key
// HKEY_CURRENT_USER\Software\<organization>\<program>\<section>; integers as
// REG_DWORD, texts as REG_SZ.

#include "settings/SettingsStore.h"

#include <windows.h>

#include <cstring>
#include <vector>

namespace steprig {

namespace {

std::wstring Wide(const std::string& text) {
    if (text.empty())
        return std::wstring();
    // Two passes: the first call, with no buffer, returns the UTF-16 length, and the second fills
    // a string of exactly that size.
    const int n =
        MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
    std::wstring out(static_cast<std::size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
    return out;
}

// The inverse of Wide, with the same two-pass sizing for the UTF-8 bytes.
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

std::wstring SectionPath(const std::string& organization, const std::string& program,
                         const char* section) {
    // A null section, like a null key below, is taken as an empty name.
    return L"Software\\" + Wide(organization) + L"\\" + Wide(program) + L"\\" +
           Wide(section ? section : "");
}

// The text of a string value, without the terminator it may carry.
std::wstring TextOf(const std::vector<BYTE>& data) {
    // A byte count that is not a multiple of wchar_t loses its last byte. The text ends at the
    // first null, so a stored terminator, or anything after an embedded null, is dropped.
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    return end == std::wstring::npos ? text : text.substr(0, end);
}

} // namespace

std::optional<StoredValue> ReadStoredValue(const std::string& organization,
                                           const std::string& program, const char* section,
                                           const char* key) {
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(organization, program, section).c_str(), 0,
                      KEY_QUERY_VALUE, &hKey) != ERROR_SUCCESS)
        return std::nullopt;
    const std::wstring name = Wide(key ? key : "");
    DWORD type = REG_NONE;
    DWORD size = 0;
    std::vector<BYTE> data;
    // The first query asks only for type and size, and the second reads into a buffer of that
    // size. It updates size to what it actually read, and data is trimmed to that.
    LONG status = RegQueryValueExW(hKey, name.c_str(), nullptr, &type, nullptr, &size);
    if (status == ERROR_SUCCESS) {
        data.assign(size, 0);
        status = RegQueryValueExW(hKey, name.c_str(), nullptr, &type, data.data(), &size);
        data.resize(size);
    }
    // The key is closed before any result is returned, on success and on failure alike.
    RegCloseKey(hKey);
    if (status != ERROR_SUCCESS)
        return std::nullopt;
    StoredValue v;
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD n = 0;
        std::memcpy(&n, data.data(), sizeof n);
        v.number = true;
        // This round-trips with WriteStoredInt, which stores the int as its DWORD bit pattern, so
        // the cast recovers it: -1 is stored as 0xFFFFFFFF and reads back as -1.
        v.n = static_cast<int>(n);
        return v;
    }
    // Values of any other type, such as binary data or a DWORD of the wrong size, read as absent.
    if (type != REG_SZ && type != REG_EXPAND_SZ)
        return std::nullopt;
    v.text = Utf8(TextOf(data));
    return v;
}

bool WriteStoredInt(const std::string& organization, const std::string& program,
                    const char* section, const char* key, int value) {
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(organization, program, section).c_str(), 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return false;
    // A negative int keeps its bit pattern in the unsigned DWORD.
    const DWORD data = static_cast<DWORD>(value);
    const LONG status = RegSetValueExW(hKey, Wide(key ? key : "").c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS;
}

std::vector<std::string> StoredPrograms(const std::string& organization) {
    std::vector<std::string> programs;
    HKEY hKey = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, (L"Software\\" + Wide(organization)).c_str(), 0,
                      KEY_ENUMERATE_SUB_KEYS, &hKey) != ERROR_SUCCESS)
        return programs;
    // A key name is at most 255 characters.
    wchar_t name[256];
    // Indexes run upward until RegEnumKeyExW returns neither success nor ERROR_MORE_DATA; the
    // index past the last subkey gives ERROR_NO_MORE_ITEMS, which ends the loop.
    for (DWORD k = 0;; ++k) {
        DWORD size = sizeof name / sizeof name[0];
        const LONG status = RegEnumKeyExW(hKey, k, name, &size, nullptr, nullptr, nullptr, nullptr);
        // A subkey whose name does not fit the buffer is skipped, and the loop moves on to the
        // next index.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS)
            break;
        // After a successful call, size holds the name's length without its terminator.
        programs.push_back(Utf8(std::wstring(name, size)));
    }
    RegCloseKey(hKey);
    return programs;
}

} // namespace steprig
