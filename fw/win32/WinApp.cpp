// CWinApp on Win32: the program's name is the executable's base name; the
// settings store is the registry below
// HKEY_CURRENT_USER\Software\<organization>\<program>\<section>.

#include "fw/WinApp.h"
#include "fw/Backend.h"

#include "fw/win32/WideText.h"

#include <windows.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <cwctype>
#include <vector>

// The members, not <windows.h>'s functions of the same names.
#undef GetProfileInt
#undef GetProfileString

namespace steprig {

namespace {

std::wstring SectionPath(const std::string& organization, const char* section) {
    return L"Software\\" + Wide(organization) + L"\\" + Wide(ProgramName()) + L"\\" +
           Wide(section ? section : "");
}

// The section's key, opened for reading; null when it is absent.
class CSectionKey {
public:
    CSectionKey(const std::string& organization, const char* section) {
        if (!organization.empty() &&
            RegOpenKeyExW(HKEY_CURRENT_USER, SectionPath(organization, section).c_str(), 0,
                          KEY_QUERY_VALUE, &m_key) != ERROR_SUCCESS)
            m_key = nullptr;
    }
    ~CSectionKey() {
        if (m_key)
            RegCloseKey(m_key);
    }
    CSectionKey(const CSectionKey&) = delete;
    CSectionKey& operator=(const CSectionKey&) = delete;

    // The value's type and bytes; false when it is absent.
    bool Read(const char* name, DWORD* type, std::vector<BYTE>* data) const {
        if (!m_key)
            return false;
        const std::wstring wname = Wide(name ? name : "");
        DWORD size = 0;
        if (RegQueryValueExW(m_key, wname.c_str(), nullptr, type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        data->assign(size, 0);
        if (RegQueryValueExW(m_key, wname.c_str(), nullptr, type, data->data(), &size) !=
            ERROR_SUCCESS)
            return false;
        data->resize(size);
        return true;
    }

private:
    HKEY m_key = nullptr;
};

// The text of a string value, without the terminator it may carry.
std::wstring TextOf(const std::vector<BYTE>& data) {
    std::wstring text(data.size() / sizeof(wchar_t), L'\0');
    if (!text.empty())
        std::memcpy(text.data(), data.data(), text.size() * sizeof(wchar_t));
    const size_t end = text.find(L'\0');
    return end == std::wstring::npos ? text : text.substr(0, end);
}

// A decimal integer with nothing but white space around it; anything else is
// no usable value, and the reader gets its default.
bool ParseInt(const std::wstring& text, int* value) {
    const wchar_t* begin = text.c_str();
    while (std::iswspace(*begin))
        ++begin;
    if (*begin == L'\0')
        return false;
    wchar_t* end = nullptr;
    errno = 0;
    const long long n = std::wcstoll(begin, &end, 10);
    if (end == begin || errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return false;
    while (std::iswspace(*end))
        ++end;
    if (*end != L'\0')
        return false;
    *value = static_cast<int>(n);
    return true;
}

bool IntOf(DWORD type, const std::vector<BYTE>& data, int* value) {
    if (type == REG_DWORD && data.size() == sizeof(DWORD)) {
        DWORD n = 0;
        std::memcpy(&n, data.data(), sizeof n);
        *value = static_cast<int>(n);
        return true;
    }
    if (type == REG_SZ || type == REG_EXPAND_SZ)
        return ParseInt(TextOf(data), value);
    return false;
}

} // namespace

void StartProgram() {
    // The program's name is read from the executable when asked.
}

int CWinApp::GetProfileInt(const char* section, const char* key, int def) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    int value = def;
    if (!CSectionKey(m_strRegistryKey, section).Read(key, &type, &data) ||
        !IntOf(type, data, &value))
        return def;
    return value;
}

bool CWinApp::WriteProfileInt(const char* section, const char* key, int value) {
    if (m_strRegistryKey.empty())
        return false;
    HKEY hKey = nullptr;
    if (RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(m_strRegistryKey, section).c_str(), 0,
                        nullptr, REG_OPTION_NON_VOLATILE, KEY_SET_VALUE, nullptr, &hKey,
                        nullptr) != ERROR_SUCCESS)
        return false;
    const DWORD data = static_cast<DWORD>(value);
    const LONG status = RegSetValueExW(hKey, Wide(key ? key : "").c_str(), 0, REG_DWORD,
                                       reinterpret_cast<const BYTE*>(&data), sizeof data);
    RegCloseKey(hKey);
    return status == ERROR_SUCCESS;
}

std::string CWinApp::GetProfileString(const char* section, const char* key) const {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
    if (!CSectionKey(m_strRegistryKey, section).Read(key, &type, &data) ||
        (type != REG_SZ && type != REG_EXPAND_SZ))
        return std::string();
    return Utf8(TextOf(data));
}

std::string ProgramName() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return std::string();
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2);
    }
    const size_t slash = path.find_last_of(L"\\/");
    std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.find_last_of(L'.');
    if (dot != std::wstring::npos && dot > 0)
        name.resize(dot);
    return Utf8(name);
}

} // namespace steprig
