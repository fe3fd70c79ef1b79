// The application object: derives the program's name, runs InitInstance and
// keeps the per-user settings store, integer and text values in named
// sections below the organization given to SetRegistryKey and the program's
// name (settings/SettingsStore.h: the registry on Windows, an INI file under
// the user's config folder on Linux).
#pragma once

#include "settings/SettingsStore.h"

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
    // Runs as the program `program`, or where it is empty as the
    // executable's name; puts the C library's number format back to "C" and
    // calls InitInstance.
    int Run(const std::string& program = std::string());

    // Selects the store below this organization. Until it is called, reads
    // give the defaults and writes fail.
    void SetRegistryKey(const char* organization);
    // The stored value, or def when it is absent or not an integer.
    int GetProfileInt(const char* section, const char* key, int def) const;
    // Stores the value and writes it through; false when it could not be kept.
    bool WriteProfileInt(const char* section, const char* key, int value);
    // The stored text; empty when absent.
    std::string GetProfileString(const char* section, const char* key) const;
    // The store those calls use.
    SettingsStore Store() const;
    // Run was given the program's name (a rig named on the command line)
    // rather than taking the executable's.
    bool NamedRig() const { return m_bNamedRig; }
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
    // The name given to Run; until then the platform's ProgramName().
    std::string m_strProgramName;
    bool m_bNamedRig = false;
};

// The program's name as given to CWinApp::Run, else the executable's base
// name ("Steprig"); before Run the base name the platform derived from the
// command line. Message boxes carry it as their caption.
std::string ProgramName();

} // namespace steprig
