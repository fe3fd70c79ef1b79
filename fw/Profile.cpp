/*
 * Reads and writes per-user settings through QSettings. Each call opens a fresh settings object
 * positioned on the requested section. While the organization or the application name is empty,
 * every read returns its default and every write fails. Integers are read back through their text.
 */
#include "fw/Profile.h"

#include <QCoreApplication>
#include <QSettings>

#include <memory>

namespace steprig {

namespace {

// A settings object opened on one section; null while no store is selected.
std::unique_ptr<QSettings> OpenSection(const QString& organization, const QString& application,
                                       const QString& section) {
    // An empty organization or application name means no store is selected.
    if (organization.isEmpty() || application.isEmpty())
        return nullptr;
    auto settings = std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                                organization, application);
    settings->beginGroup(section);
    return settings;
}

} // namespace

QString CProfile::ApplicationName() const {
    // An unset name falls back to the application's own name, so the store only becomes unusable
    // if that is empty too.
    return m_application.isEmpty() ? QCoreApplication::applicationName() : m_application;
}

int CProfile::GetProfileInt(const QString& section, const QString& key, int def) const {
    auto settings = OpenSection(m_organization, ApplicationName(), section);
    if (!settings)
        return def;
    QVariant stored = settings->value(key);
    // An absent key returns def.
    if (!stored.isValid())
        return def;
    bool ok = false;
    // Converting through trimmed text lets " 7 " read as 7; text such as "fast" fails toInt and
    // returns def.
    int value = stored.toString().trimmed().toInt(&ok);
    return ok ? value : def;
}

int CProfile::GetProfileIntInRange(const QString& section, const QString& key, int def, int lo,
                                   int hi) const {
    int value = GetProfileInt(section, key, def);
    // An out-of-range value returns def rather than a clamped value: 120 with hi 100 gives def,
    // not 100.
    return value < lo || value > hi ? def : value;
}

bool CProfile::WriteProfileInt(const QString& section, const QString& key, int value) {
    auto settings = OpenSection(m_organization, ApplicationName(), section);
    if (!settings || !settings->isWritable())
        return false;
    settings->setValue(key, value);
    // sync writes the value through at once, so status tells whether it was actually kept.
    settings->sync();
    return settings->status() == QSettings::NoError;
}

QString CProfile::GetProfileString(const QString& section, const QString& key,
                                   const QString& def) const {
    auto settings = OpenSection(m_organization, ApplicationName(), section);
    return settings ? settings->value(key, def).toString() : def;
}

QStringList CProfile::Keys(const QString& section) const {
    auto settings = OpenSection(m_organization, ApplicationName(), section);
    return settings ? settings->childKeys() : QStringList();
}

} // namespace steprig
