#include "fw/Profile.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <cstdlib>
#include <memory>

namespace steprig {
namespace {

// Every test keeps its settings in a folder of its own, never the user's.
class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_dir.isValid());
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_dir.path());
        m_profile.SetRegistryKey(kProfileOrganization);
    }

    // Writes a raw value, as an editor or another program could have left it.
    void Store(const QString& section, const QString& key, const QVariant& value) {
        QSettings s(QSettings::NativeFormat, QSettings::UserScope, kProfileOrganization,
                    m_profile.ApplicationName());
        s.beginGroup(section);
        s.setValue(key, value);
    }

    QTemporaryDir m_dir;
    CProfile m_profile;
};

TEST_F(ProfileTest, ApplicationNameIsTheProgramName) {
    EXPECT_EQ(m_profile.ApplicationName(), "profile_tests");
    m_profile.SetApplicationName("Steprig");
    EXPECT_EQ(m_profile.ApplicationName(), "Steprig");
}

TEST_F(ProfileTest, FirstRunGivesTheDefaults) {
    EXPECT_EQ(m_profile.GetProfileIntInRange(kSectionDeviceSetup, kKeyPort, kDefaultPort, kPortMin,
                                             kPortMax),
              0);
    EXPECT_EQ(m_profile.GetProfileIntInRange(kSectionDeviceSetup, kKeySpeed, kDefaultSpeed,
                                             kSpeedMin, kSpeedMax),
              50);
    EXPECT_TRUE(m_profile.Keys(kSectionDeviceSetup).isEmpty());
}

TEST_F(ProfileTest, WrittenValuesAreReadOnTheNextStart) {
    m_profile.SetApplicationName("Steprig");
    EXPECT_TRUE(m_profile.WriteProfileInt(kSectionDeviceSetup, kKeyPort, 2));
    EXPECT_TRUE(m_profile.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));

    CProfile next;
    next.SetRegistryKey(kProfileOrganization);
    next.SetApplicationName("Steprig");
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), 2);
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeySpeed, kDefaultSpeed), 80);
    EXPECT_EQ(next.Keys(kSectionDeviceSetup), QStringList({"port", "speed"}));
    EXPECT_TRUE(
        QFile::exists(m_dir.filePath("Local AppWizard-Generated Applications/Steprig.conf")));
}

TEST_F(ProfileTest, BadStoredValuesReadAsTheDefault) {
    struct {
        QVariant stored;
        int read;
    } rows[] = {{"abc", 50}, {"12abc", 50}, {"", 50}, {"3.5", 50}, {"99999999999", 50}, {"-1", 50},
                {"101", 50}, {"100", 100},  {"0", 0}, {" 7 ", 7},  {QVariant(64), 64}};
    for (const auto& r : rows) {
        Store(kSectionDeviceSetup, kKeySpeed, r.stored);
        EXPECT_EQ(m_profile.GetProfileIntInRange(kSectionDeviceSetup, kKeySpeed, kDefaultSpeed,
                                                 kSpeedMin, kSpeedMax),
                  r.read)
            << r.stored.toString().toStdString();
    }
    Store(kSectionDeviceSetup, kKeyPort, "16");
    EXPECT_EQ(m_profile.GetProfileIntInRange(kSectionDeviceSetup, kKeyPort, kDefaultPort, kPortMin,
                                             kPortMax),
              0);
    EXPECT_EQ(m_profile.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), 16);
}

TEST_F(ProfileTest, StringsAndKeysOfAnOpenSection) {
    Store("Ports", "COM1", "/dev/ttyUSB0");
    Store("Ports", "COM3", "/dev/pts/7");
    EXPECT_EQ(m_profile.Keys("Ports"), QStringList({"COM1", "COM3"}));
    EXPECT_EQ(m_profile.GetProfileString("Ports", "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(m_profile.GetProfileString("Ports", "COM2", "none"), "none");
}

TEST_F(ProfileTest, NoStoreSelectedReadsDefaultsAndRefusesWrites) {
    CProfile unset;
    EXPECT_FALSE(unset.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
    EXPECT_EQ(unset.GetProfileInt(kSectionDeviceSetup, kKeySpeed, 50), 50);
    EXPECT_TRUE(unset.Keys(kSectionDeviceSetup).isEmpty());
}

TEST_F(ProfileTest, AWriteThatCannotBeKeptIsReported) {
    // The store's folder would have to be made where a plain file stands.
    QFile blocker(m_dir.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName());
    m_profile.SetApplicationName("Unwritable");
    EXPECT_FALSE(m_profile.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
}

} // namespace
} // namespace steprig

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
