#include "fw/WinApp.h"

#include "fw/Profile.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QString>

#include <clocale>

namespace steprig {

namespace {

CWinApp* g_pTheApp = nullptr;

} // namespace

CWinApp::CWinApp() : m_pProfile(new CProfile) {
    if (!g_pTheApp)
        g_pTheApp = this;
}

CWinApp::~CWinApp() {
    if (g_pTheApp == this)
        g_pTheApp = nullptr;
    delete m_pProfile;
}

bool CWinApp::InitInstance() {
    return true;
}

int CWinApp::Run() {
    const QStringList args = QCoreApplication::arguments();
    if (!args.isEmpty())
        QCoreApplication::setApplicationName(QFileInfo(args.first()).baseName());
    // Qt sets the user's locale at start; number texts ("%lg", atof) are read
    // and written in the C format everywhere in the program.
    std::setlocale(LC_NUMERIC, "C");
    InitInstance();
    return 0;
}

void CWinApp::SetRegistryKey(const char* organization) {
    m_pProfile->SetRegistryKey(QString::fromUtf8(organization));
}

int CWinApp::GetProfileInt(const char* section, const char* key, int def) const {
    return m_pProfile->GetProfileInt(QString::fromUtf8(section), QString::fromUtf8(key), def);
}

int CWinApp::GetProfileIntInRange(const char* section, const char* key, int def, int lo,
                                  int hi) const {
    return m_pProfile->GetProfileIntInRange(QString::fromUtf8(section), QString::fromUtf8(key), def,
                                            lo, hi);
}

bool CWinApp::WriteProfileInt(const char* section, const char* key, int value) {
    return m_pProfile->WriteProfileInt(QString::fromUtf8(section), QString::fromUtf8(key), value);
}

std::string CWinApp::GetProfileString(const char* section, const char* key) const {
    return m_pProfile->GetProfileString(QString::fromUtf8(section), QString::fromUtf8(key))
        .toStdString();
}

CWinApp& TheApp() {
    if (g_pTheApp)
        return *g_pTheApp;
    static CWinApp fallback;
    return fallback;
}

std::string ProgramName() {
    return QCoreApplication::applicationName().toStdString();
}

} // namespace steprig
