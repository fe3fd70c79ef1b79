#include "fw/WinApp.h"

#include "fw/Backend.h"

#include <clocale>

namespace steprig {

bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::Run() {
    StartProgram();
    // Number texts ("%lg", atof) are read and written in the C format
    // everywhere in the program, whatever locale the platform set at start.
    std::setlocale(LC_NUMERIC, "C");
    InitInstance();
    return 0;
}

void CWinApp::SetRegistryKey(const char* organization) {
    m_strRegistryKey = organization ? organization : "";
}

} // namespace steprig
