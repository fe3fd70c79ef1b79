#include "app/DeviceSettings.h"
#include "fw/WinApp.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <string>

namespace steprig {
namespace {

// Every test keeps its settings in a folder of its own, never the user's,
// and gets the program's name back as it found it.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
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
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
    QCoreApplication::setApplicationName("Unwritable");
    EXPECT_FALSE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
}

} // namespace
} // namespace steprig

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
