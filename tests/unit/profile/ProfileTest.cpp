#include "app/DeviceSettings.h"
#include "fw/WinApp.h"
#include "settings/StoredSettings.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace steprig {
namespace {

// The store's folder for the program and for the test's own QSettings.
void UseConfigFolder(const QString& path) {
    setenv("XDG_CONFIG_HOME", path.toLocal8Bit().constData(), 1);
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, path);
}

// Every test keeps its settings in a folder of its own, never the user's,
// and gets the program's name back as it found it.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        UseConfigFolder(m_dir.path());
        m_app.SetRegistryKey(kProfileOrganization);
    }
    void TearDown() override { QCoreApplication::setApplicationName(m_name); }

    // Writes a raw value, as an editor or another program could have left it.
    void Store(const QString& section, const QString& key, const QVariant& value) {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kProfileOrganization,
                    QCoreApplication::applicationName());
        s.beginGroup(section);
        s.setValue(key, value);
    }
    QStringList Keys(const QString& section) {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kProfileOrganization,
                    QCoreApplication::applicationName());
        s.beginGroup(section);
        return s.childKeys();
    }

    QTemporaryDir m_dir;
    QString m_name = QCoreApplication::applicationName();
    CWinApp m_app;
    CStoredDeviceSettings m_settings{m_app};
};

TEST_F(ProfileTest, ApplicationNameIsTheProgramName) {
    EXPECT_EQ(ProgramName(), "profile_tests");
}

TEST_F(ProfileTest, FirstRunGivesTheDefaults) {
    const DeviceSettings stored = m_settings.Load();
    EXPECT_EQ(stored.port, 0);
    EXPECT_EQ(stored.speed, 50);
    EXPECT_TRUE(Keys(kSectionDeviceSetup).isEmpty());
}

TEST_F(ProfileTest, WrittenValuesAreReadOnTheNextStart) {
    QCoreApplication::setApplicationName("Steprig");
    EXPECT_TRUE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeyPort, 2));
    EXPECT_TRUE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));

    CWinApp next;
    next.SetRegistryKey(kProfileOrganization);
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), 2);
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeySpeed, kDefaultSpeed), 80);
    EXPECT_EQ(Keys(kSectionDeviceSetup), QStringList({"port", "speed"}));
    EXPECT_TRUE(
        QFile::exists(m_dir.filePath("Local AppWizard-Generated Applications/Steprig.conf")));

    CStoredDeviceSettings(next).Store({15, 0});
    const DeviceSettings stored = CStoredDeviceSettings(next).Load();
    EXPECT_EQ(stored.port, 15);
    EXPECT_EQ(stored.speed, 0);
}

TEST_F(ProfileTest, BadStoredValuesReadAsTheDefault) {
    struct {
        QVariant stored;
        int read;
    } rows[] = {{"abc", 50}, {"12abc", 50}, {"", 50}, {"3.5", 50}, {"99999999999", 50}, {"-1", 50},
                {"101", 50}, {"100", 100},  {"0", 0}, {" 7 ", 7},  {QVariant(64), 64}};
    for (const auto& r : rows) {
        Store(kSectionDeviceSetup, kKeySpeed, r.stored);
        EXPECT_EQ(m_settings.Load().speed, r.read) << r.stored.toString().toStdString();
    }
    // Ports above the list's fixed sixteen are kept (COM23 is index 22) up
    // to COM256; whether the list offers one is the window's business.
    struct {
        QVariant stored;
        int read;
    } ports[] = {{"22", 22}, {"255", 255}, {"256", 0}, {"-1", 0}};
    for (const auto& p : ports) {
        Store(kSectionDeviceSetup, kKeyPort, p.stored);
        EXPECT_EQ(m_settings.Load().port, p.read) << p.stored.toString().toStdString();
    }
    EXPECT_EQ(m_app.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), -1);
}

TEST_F(ProfileTest, StringsOfAnOpenSection) {
    Store("Ports", "COM1", "/dev/ttyUSB0");
    Store("Ports", "COM3", "/dev/pts/7");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM3"), "/dev/pts/7");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM2"), "");
}

TEST_F(ProfileTest, NoStoreSelectedReadsDefaultsAndRefusesWrites) {
    CWinApp unset;
    EXPECT_FALSE(unset.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
    EXPECT_EQ(unset.GetProfileInt(kSectionDeviceSetup, kKeySpeed, 50), 50);
    EXPECT_EQ(CStoredDeviceSettings(unset).Load().speed, 50);
    EXPECT_TRUE(Keys(kSectionDeviceSetup).isEmpty());
}

TEST_F(ProfileTest, AWriteThatCannotBeKeptIsReported) {
    // The store's folder would have to be made where a plain file stands.
    QFile blocker(m_dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    UseConfigFolder(blocker.fileName());
    QCoreApplication::setApplicationName("Unwritable");
    EXPECT_FALSE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
}

QByteArray FileBytes(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A settings file kept elsewhere behind a link (a folder of dot files under
// version control) stays linked, and one closed to others stays closed; no
// file is left beside it.
TEST_F(ProfileTest, AWriteKeepsTheFilesLinkAndPermissions) {
    QCoreApplication::setApplicationName("Linked");
    const QString store = m_dir.filePath("Local AppWizard-Generated Applications");
    ASSERT_TRUE(QDir().mkpath(store));
    const std::string real = m_dir.filePath("dotfiles-Linked.conf").toStdString();
    const std::string link = (store + "/Linked.conf").toStdString();
    {
        QFile f(QString::fromStdString(real));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Ports]\nCOM1=/dev/ttyUSB3\n");
    }
    ASSERT_EQ(chmod(real.c_str(), 0600), 0);
    ASSERT_EQ(symlink(real.c_str(), link.c_str()), 0);

    ASSERT_TRUE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
    struct stat st {};
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    const StoredSettings stored = ReadStoredSettings(m_app.Store());
    EXPECT_EQ(stored.speed, 80);
    EXPECT_EQ(stored.devices[0], "/dev/ttyUSB3");
    EXPECT_EQ(QDir(store).entryList(QDir::Files | QDir::Hidden | QDir::System),
              QStringList({"Linked.conf"}));
}

// The settings file as Qt's settings class writes it, with texts that need
// quotes, escapes and UTF-8, reads the same through the store.
TEST_F(ProfileTest, AFileAsQSettingsWritesItReadsTheSame) {
    QCoreApplication::setApplicationName("Steprig");
    const QString devices[] = {"/dev/ttyUSB0",
                               " lead and trail ",
                               "a,b;c=d",
                               "q\"uote\\",
                               QString::fromUtf8("Ger\xc3\xa4t \xc2\xb5m"),
                               "tab\there",
                               "@at"};
    for (int n = 0; n < 7; ++n)
        Store(kSectionPorts, QString("COM%1").arg(n + 1), devices[n]);
    Store(kSectionDeviceSetup, kKeyPort, 14);
    Store(kSectionDeviceSetup, kKeySpeed, " 77 ");
    const StoredSettings stored = ReadStoredSettings(m_app.Store());
    EXPECT_EQ(stored.port, 14);
    EXPECT_EQ(stored.speed, 77);
    for (int n = 0; n < 7; ++n)
        EXPECT_EQ(stored.devices[n], devices[n].toStdString()) << n;
    EXPECT_EQ(stored.devices[7], "");
    EXPECT_EQ(SettingsStore(kProfileOrganization, "Other").Text(kSectionPorts, "COM1"), "");
}

// The window's writes through the store leave the file byte for byte as Qt's
// settings class leaves it, over a file that class wrote with other groups
// and keys beside them, and Qt reads the values back.
TEST_F(ProfileTest, WritesLeaveTheFileAsQSettingsWould) {
    const QString file = "Local AppWizard-Generated Applications/Steprig.conf";
    for (bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh" : "over other groups");
        QTemporaryDir qt;
        QTemporaryDir ours;
        QCoreApplication::setApplicationName("Steprig");
        for (const QTemporaryDir* dir : {&qt, &ours}) {
            UseConfigFolder(dir->path());
            if (fresh)
                continue;
            Store(kSectionPorts, "COM3", "/dev/pts/7");
            Store(kSectionPorts, "COM1", " x, y ");
            Store("", "top", "1");
            Store("General", "g", "2");
            Store("Zeta", "b", QStringList({"1", "2"}));
            Store(kSectionDeviceSetup, "other", "keep me");
            Store(kSectionDeviceSetup, kKeySpeed, 33);
        }
        UseConfigFolder(qt.path());
        Store(kSectionDeviceSetup, kKeyPort, 5);
        Store(kSectionDeviceSetup, kKeySpeed, 90);
        UseConfigFolder(ours.path());
        CStoredDeviceSettings(m_app).Store({5, 90});
        const QByteArray written = FileBytes(ours.filePath(file));
        EXPECT_EQ(written.toStdString(), FileBytes(qt.filePath(file)).toStdString());
        QSettings back(ours.filePath(file), QSettings::IniFormat);
        EXPECT_EQ(back.value("Device setup/port").toInt(), 5);
        EXPECT_EQ(back.value("Device setup/speed").toInt(), 90);
        if (!fresh) {
            EXPECT_EQ(back.value("Ports/COM1").toString(), " x, y ");
            EXPECT_EQ(back.value("Zeta/b").toStringList(), QStringList({"1", "2"}));
        }
    }
}

} // namespace
} // namespace steprig

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
