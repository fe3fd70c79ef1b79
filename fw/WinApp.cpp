#include "fw/WinApp.h"

#include "fw/Backend.h"

#include <clocale>

namespace steprig {

bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::Run(const std::string& program) {
    StartProgram(program);
    m_strProgramName = ProgramName();
    m_bNamedRig = !program.empty();
    // Number texts ("%lg", atof) are read and written in the C format
    // everywhere in the program, whatever locale the platform set at start.
    std::setlocale(LC_NUMERIC, "C");
    InitInstance();
    return 0;
}

void CWinApp::SetRegistryKey(const char* organization) {
    m_strRegistryKey = organization ? organization : "";
}

SettingsStore CWinApp::Store() const {
    return SettingsStore(m_strRegistryKey,
                         m_strProgramName.empty() ? ProgramName() : m_strProgramName);
}

int CWinApp::GetProfileInt(const char* section, const char* key, int def) const {
    return Store().Int(section, key).value_or(def);
}

bool CWinApp::WriteProfileInt(const char* section, const char* key, int value) {
    return Store().WriteInt(section, key, value);
}

std::string CWinApp::GetProfileString(const char* section, const char* key) const {
    return Store().Text(section, key);
}

} // namespace steprig
