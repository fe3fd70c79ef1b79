// The per-user settings store: integer values in named sections, kept by
// QSettings in its native format (an INI file under the user's config folder
// on Linux, the registry on Windows), below the organization given to
// SetRegistryKey and the program's name.
#pragma once

#include <QString>
#include <QStringList>

namespace steprig {

constexpr char kProfileOrganization[] = "Local AppWizard-Generated Applications";

// The two remembered device settings.
constexpr char kSectionDeviceSetup[] = "Device setup";
constexpr char kKeyPort[] = "port";
constexpr int kDefaultPort = 0; // "COM1"
constexpr int kPortMin = 0;
constexpr int kPortMax = 15; // "COM16"
constexpr char kKeySpeed[] = "speed";
constexpr int kDefaultSpeed = 50;
constexpr int kSpeedMin = 0;
constexpr int kSpeedMax = 100;

class CProfile {
public:
    // Selects the store below this organization. Until it is called, reads
    // give the defaults and writes fail.
    void SetRegistryKey(const QString& organization) { m_organization = organization; }
    // The program's name, QCoreApplication::applicationName() unless set here.
    void SetApplicationName(const QString& name) { m_application = name; }
    QString ApplicationName() const;

    // The stored value, or def when it is absent or not an integer.
    int GetProfileInt(const QString& section, const QString& key, int def) const;
    // As GetProfileInt, but a value outside lo ... hi also reads as def.
    int GetProfileIntInRange(const QString& section, const QString& key, int def, int lo,
                             int hi) const;
    // Stores the value and writes it through; false when it could not be kept.
    bool WriteProfileInt(const QString& section, const QString& key, int value);

    // The stored text, or def when absent.
    QString GetProfileString(const QString& section, const QString& key,
                             const QString& def = QString()) const;
    // The keys present in a section, for sections of open-ended content.
    QStringList Keys(const QString& section) const;

private:
    QString m_organization;
    QString m_application;
};

} // namespace steprig
