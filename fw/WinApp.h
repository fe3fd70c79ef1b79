// The application object: derives the program's name, runs InitInstance and
// keeps the per-user settings store, integer and text values in named
// sections below the organization given to SetRegistryKey and the program's
// name. The store is the platform's own (the registry on Windows, an INI
// file under the user's config folder on Linux).
#pragma once

#include <string>

// <windows.h> names two Win32 functions of the same names by macros. Where it
// came first, the macros go; where it comes after, the members below answer
// to the macros' names too.
#ifdef GetProfileInt
#undef GetProfileInt
#endif
#ifdef GetProfileString
#undef GetProfileString
#endif

namespace steprig {

class CWinApp {
public:
    CWinApp() = default;
    virtual ~CWinApp() = default;
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once by Run; the program ends when it returns.
    virtual bool InitInstance();
    // Takes the program's name from the executable, puts the C library's
    // number format back to "C" and calls InitInstance.
    int Run();

    // Selects the store below this organization. Until it is called, reads
    // give the defaults and writes fail.
    void SetRegistryKey(const char* organization);
    // The stored value, or def when it is absent or not an integer.
    int GetProfileInt(const char* section, const char* key, int def) const;
    // Stores the value and writes it through; false when it could not be kept.
    bool WriteProfileInt(const char* section, const char* key, int value);
    // The stored text; empty when absent.
    std::string GetProfileString(const char* section, const char* key) const;
#ifdef _WIN32
    int GetProfileIntW(const char* section, const char* key, int def) const {
        return GetProfileInt(section, key, def);
    }
    std::string GetProfileStringW(const char* section, const char* key) const {
        return GetProfileString(section, key);
    }
#endif

private:
    std::string m_strRegistryKey;
};

// The executable's base name ("Steprig"), as set by CWinApp::Run; before that
// the base name the platform derived from the command line.
std::string ProgramName();

} // namespace steprig
