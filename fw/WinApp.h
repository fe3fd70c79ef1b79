// The application object: derives the program's name, selects the settings
// store and runs InitInstance. One object per program; its name is the
// caption of every message box and the key of the settings store.
#pragma once

#include <string>

namespace steprig {

class CDialog;
class CProfile;

class CWinApp {
public:
    CWinApp();
    virtual ~CWinApp();
    CWinApp(const CWinApp&) = delete;
    CWinApp& operator=(const CWinApp&) = delete;

    // Called once by Run; the program ends when it returns.
    virtual bool InitInstance();
    // Needs the QApplication: takes the name from the executable, puts the
    // C library's number format back to "C" and calls InitInstance.
    int Run();

    // Selects the per-user settings store under this organization.
    void SetRegistryKey(const char* organization);
    int GetProfileInt(const char* section, const char* key, int def) const;
    // A stored value that is not a number or lies outside lo ... hi reads as def.
    int GetProfileIntInRange(const char* section, const char* key, int def, int lo, int hi) const;
    bool WriteProfileInt(const char* section, const char* key, int value);
    // Empty when absent.
    std::string GetProfileString(const char* section, const char* key) const;

    // The Help command; there is no help file.
    void OnHelp() {}

    CDialog* m_pMainWnd = nullptr;

private:
    CProfile* m_pProfile;
};

// The program's application object (a plain CWinApp when none was made).
CWinApp& TheApp();

// The executable's base name ("Steprig"), as set by CWinApp::Run; before that
// the base name of the application name Qt derived from argv[0].
std::string ProgramName();

} // namespace steprig
