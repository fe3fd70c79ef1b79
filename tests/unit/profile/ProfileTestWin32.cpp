// The settings store in the registry. Every test keeps its values below an
// organization of its own (named after the test and the process), so that
// tests running side by side never meet, and deletes it afterwards.

#include "app/DeviceSettings.h"
#include "fw/WinApp.h"
#include "settings/StoredSettings.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

namespace steprig {
namespace {

constexpr wchar_t kTestRoot[] = L"Software\\Steprig tests";

std::wstring W(const std::string& s) {
    return std::wstring(s.begin(), s.end());
}

class ProfileTest : public testing::Test {
protected:
    void SetUp() override {
        const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
        m_leaf = std::string(info->name()) + "-" + std::to_string(GetCurrentProcessId());
        m_organization = "Steprig tests\\" + m_leaf;
        m_app.SetRegistryKey(m_organization.c_str());
        RegDeleteTreeW(HKEY_CURRENT_USER, OrganizationPath().c_str());
    }
    void TearDown() override {
        RegDeleteTreeW(HKEY_CURRENT_USER, OrganizationPath().c_str());
        RegDeleteKeyW(HKEY_CURRENT_USER, kTestRoot); // only once it is empty
    }

    std::wstring OrganizationPath() const { return std::wstring(kTestRoot) + L"\\" + W(m_leaf); }
    std::wstring SectionPath(const char* section) const {
        return OrganizationPath() + L"\\profile_tests\\" + W(section);
    }

    // Writes a raw value, as an editor or another program could have left it.
    void Store(const char* section, const char* key, DWORD type, const void* data, DWORD size) {
        HKEY hKey = nullptr;
        ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, SectionPath(section).c_str(), 0, nullptr, 0,
                                  KEY_SET_VALUE, nullptr, &hKey, nullptr),
                  ERROR_SUCCESS);
        EXPECT_EQ(
            RegSetValueExW(hKey, W(key).c_str(), 0, type, static_cast<const BYTE*>(data), size),
            ERROR_SUCCESS);
        RegCloseKey(hKey);
    }
    void StoreText(const char* section, const char* key, const std::wstring& text) {
        Store(section, key, REG_SZ, text.c_str(),
              static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
    }
    void StoreDword(const char* section, const char* key, DWORD value) {
        Store(section, key, REG_DWORD, &value, sizeof value);
    }

    // The value as the registry holds it: its type and, for a DWORD, the number.
    bool Stored(const char* section, const char* key, DWORD* type, DWORD* value) {
        DWORD size = sizeof *value;
        return RegGetValueW(HKEY_CURRENT_USER, SectionPath(section).c_str(), W(key).c_str(),
                            RRF_RT_ANY, type, value, &size) == ERROR_SUCCESS;
    }
    bool KeyExists(const std::wstring& path) {
        HKEY hKey = nullptr;
        if (RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &hKey) != ERROR_SUCCESS)
            return false;
        RegCloseKey(hKey);
        return true;
    }

    std::string m_leaf, m_organization;
    CWinApp m_app;
    CStoredDeviceSettings m_settings{m_app};
};

TEST_F(ProfileTest, ApplicationNameIsTheProgramName) {
    EXPECT_EQ(ProgramName(), "profile_tests");
}

// The window's writes read back through the store as steprig-cmd reads it,
// with the devices an editor put in "Ports"; another rig's name is another
// key, untouched.
TEST_F(ProfileTest, TheWindowsWritesReadBackThroughTheStore) {
    CStoredDeviceSettings(m_app).Store({22, 80});
    StoreText(kSectionPorts, "COM2", L"\\\\.\\COM9");
    const StoredSettings read = ReadStoredSettings(SettingsStore(m_organization, ProgramName()));
    EXPECT_EQ(read.port, 22);
    EXPECT_EQ(read.speed, 80);
    EXPECT_EQ(read.devices[1], "\\\\.\\COM9");
    const SettingsStore other(m_organization, "Bench B");
    EXPECT_EQ(ReadStoredSettings(other).speed, kDefaultSpeed);
    EXPECT_TRUE(other.WriteInt(kSectionDeviceSetup, kKeySpeed, 7));
    EXPECT_TRUE(KeyExists(OrganizationPath() + L"\\Bench B\\Device setup"));
    EXPECT_EQ(ReadStoredSettings(other).speed, 7);
    EXPECT_EQ(m_settings.Load().speed, 80);
}

TEST_F(ProfileTest, FirstRunGivesTheDefaultsAndCreatesNothing) {
    const DeviceSettings stored = m_settings.Load();
    EXPECT_EQ(stored.port, 0);
    EXPECT_EQ(stored.speed, 50);
    EXPECT_FALSE(KeyExists(OrganizationPath()));
}

TEST_F(ProfileTest, WrittenValuesAreDwordsReadOnTheNextStart) {
    EXPECT_TRUE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeyPort, 2));
    EXPECT_TRUE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));

    CWinApp next;
    next.SetRegistryKey(m_organization.c_str());
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), 2);
    EXPECT_EQ(next.GetProfileInt(kSectionDeviceSetup, kKeySpeed, kDefaultSpeed), 80);
    DWORD type = REG_NONE, value = 0;
    ASSERT_TRUE(Stored(kSectionDeviceSetup, kKeyPort, &type, &value));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 2u);
    ASSERT_TRUE(Stored(kSectionDeviceSetup, kKeySpeed, &type, &value));
    EXPECT_EQ(type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(value, 80u);

    CStoredDeviceSettings(next).Store({15, 0});
    const DeviceSettings stored = CStoredDeviceSettings(next).Load();
    EXPECT_EQ(stored.port, 15);
    EXPECT_EQ(stored.speed, 0);
}

TEST_F(ProfileTest, BadStoredValuesReadAsTheDefault) {
    const struct {
        const wchar_t* stored;
        int read;
    } texts[] = {{L"abc", 50}, {L"12abc", 50}, {L"", 50},     {L"3.5", 50}, {L"99999999999", 50},
                 {L"-1", 50},  {L"101", 50},   {L"100", 100}, {L"0", 0},    {L" 7 ", 7}};
    for (const auto& t : texts) {
        StoreText(kSectionDeviceSetup, kKeySpeed, t.stored);
        EXPECT_EQ(m_settings.Load().speed, t.read)
            << "text \"" << std::string(t.stored, t.stored + wcslen(t.stored)) << '"';
    }
    const struct {
        DWORD stored;
        int read;
    } dwords[] = {{64, 64}, {0xFFFFFFFFu, 50}, {0x80000000u, 50}, {101, 50}};
    for (const auto& d : dwords) {
        StoreDword(kSectionDeviceSetup, kKeySpeed, d.stored);
        EXPECT_EQ(m_settings.Load().speed, d.read) << "dword " << d.stored;
    }
    // Values of a type that holds no integer.
    const BYTE bytes[] = {64, 0, 0, 0};
    Store(kSectionDeviceSetup, kKeySpeed, REG_BINARY, bytes, sizeof bytes);
    EXPECT_EQ(m_settings.Load().speed, 50);
    const unsigned long long wide = 64;
    Store(kSectionDeviceSetup, kKeySpeed, REG_QWORD, &wide, sizeof wide);
    EXPECT_EQ(m_settings.Load().speed, 50);

    // Ports above COM16 are stored as they are; past the last index the
    // default.
    StoreDword(kSectionDeviceSetup, kKeyPort, 22);
    EXPECT_EQ(m_settings.Load().port, 22);
    StoreDword(kSectionDeviceSetup, kKeyPort, 256);
    EXPECT_EQ(m_settings.Load().port, 0);
    EXPECT_EQ(m_app.GetProfileInt(kSectionDeviceSetup, kKeyPort, kDefaultPort), 256);
}

TEST_F(ProfileTest, StringsOfAnOpenSectionAreUtf8) {
    StoreText("Ports", "COM1", L"\\\\.\\COM7");
    StoreText("Ports", "COM3", L"Ger\u00e4t \u00b5m");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM1"), "\\\\.\\COM7");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM3"), "Ger\xc3\xa4t \xc2\xb5m");
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM2"), "");
    StoreDword("Ports", "COM4", 4);
    EXPECT_EQ(m_app.GetProfileString("Ports", "COM4"), "");
}

TEST_F(ProfileTest, NoStoreSelectedReadsDefaultsAndRefusesWrites) {
    CWinApp unset;
    EXPECT_FALSE(unset.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
    EXPECT_EQ(unset.GetProfileInt(kSectionDeviceSetup, kKeySpeed, 50), 50);
    EXPECT_EQ(CStoredDeviceSettings(unset).Load().speed, 50);
    EXPECT_FALSE(KeyExists(L"Software\\profile_tests"));
}

TEST_F(ProfileTest, AWriteThatCannotBeKeptIsReported) {
    // A key that lives only in memory can hold no key that is kept on disk.
    // The program's key is the volatile one: were the organization's, its
    // parent shared by every test could be made volatile with it, and the
    // tests running beside this one could keep nothing.
    HKEY hKey = nullptr;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, OrganizationPath().c_str(), 0, nullptr,
                              REG_OPTION_NON_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, (OrganizationPath() + L"\\profile_tests").c_str(),
                              0, nullptr, REG_OPTION_VOLATILE, KEY_WRITE, nullptr, &hKey, nullptr),
              ERROR_SUCCESS);
    RegCloseKey(hKey);
    EXPECT_FALSE(m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, 80));
    EXPECT_EQ(m_app.GetProfileInt(kSectionDeviceSetup, kKeySpeed, 50), 50);
}

} // namespace
} // namespace steprig
