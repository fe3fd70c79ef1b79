// CWinApp on Qt: the program's name is QCoreApplication's, the settings store
// is QSettings in its native format.

#include "fw/WinApp.h"
#include "fw/Backend.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSettings>

#include <memory>

namespace steprig {

namespace {

QString Q(const char* s) {
    return QString::fromUtf8(s ? s : "");
}

// A settings object opened on one section; null while no store is selected.
std::unique_ptr<QSettings> OpenSection(const std::string& organization, const char* section) {
    const QString application = QCoreApplication::applicationName();
    if (organization.empty() || application.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                Q(organization.c_str()), application);
    settings->beginGroup(Q(section));
    return settings;
}

} // namespace

// The name comes from the executable file itself (Qt reads /proc/self/exe on
// Linux), so that a symbolic link or a menu entry that spells the command
// otherwise still gives the same settings key and captions.
void StartProgram() {
    const QString path = QCoreApplication::applicationFilePath();
    if (!path.isEmpty())
        QCoreApplication::setApplicationName(QFileInfo(path).baseName());
}

int CWinApp::GetProfileInt(const char* section, const char* key, int def) const {
    auto settings = OpenSection(m_strRegistryKey, section);
    if (!settings)
        return def;
    const QVariant stored = settings->value(Q(key));
    if (!stored.isValid())
        return def;
    bool ok = false;
    const int value = stored.toString().trimmed().toInt(&ok);
    return ok ? value : def;
}

bool CWinApp::WriteProfileInt(const char* section, const char* key, int value) {
    auto settings = OpenSection(m_strRegistryKey, section);
    if (!settings || !settings->isWritable())
        return false;
    settings->setValue(Q(key), value);
    settings->sync();
    return settings->status() == QSettings::NoError;
}

std::string CWinApp::GetProfileString(const char* section, const char* key) const {
    auto settings = OpenSection(m_strRegistryKey, section);
    return settings ? settings->value(Q(key)).toString().toStdString() : std::string();
}

std::string ProgramName() {
    return QCoreApplication::applicationName().toStdString();
}

} // namespace steprig
