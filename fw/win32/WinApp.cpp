// Placeholder until the Win32 application object is written.
#include "fw/WinApp.h"

namespace steprig {

bool CWinApp::InitInstance() {
    return true;
}
int CWinApp::Run() {
    InitInstance();
    return 0;
}
void CWinApp::SetRegistryKey(const char* organization) {
    m_strRegistryKey = organization ? organization : "";
}
int CWinApp::GetProfileInt(const char*, const char*, int def) const {
    return def;
}
bool CWinApp::WriteProfileInt(const char*, const char*, int) {
    return false;
}
std::string CWinApp::GetProfileString(const char*, const char*) const {
    return std::string();
}
std::string ProgramName() {
    return "Steprig";
}

} // namespace steprig
