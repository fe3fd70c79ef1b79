// The window's INI settings text, read and written without Qt.

#include "settings/IniText.h"
#include "settings/RigName.h"
#include "settings/SettingsNames.h"

#include <gtest/gtest.h>

namespace steprig {
namespace {

TEST(IniText, ReadsGroupsKeysAndEscapedValues) {
    // The input mixes LF and CRLF endings, a %20-escaped group name, blanks around '=', a comment
    // line, a quoted value with escaped quotes, and a \x escape.
    const IniText ini("[General]\nport=9\n\n"
                      "[Device%20setup]\r\nport=3\r\nspeed = 77 \r\n\n"
                      "; a comment\n"
                      "[Ports]\nCOM1=/dev/ttyUSB0\n"
                      "COM16=\"/tmp/with space \\\"q\\\"\"\n"
                      "COM3=/tmp/caf\\xe9\n");
    // Keys under [General] are read with the empty group name.
    EXPECT_EQ(ini.Value("", "port"), "9");
    EXPECT_EQ(ini.Value(kSectionDeviceSetup, kKeyPort), "3");
    EXPECT_EQ(ini.Value(kSectionDeviceSetup, kKeySpeed), "77");
    EXPECT_EQ(ini.Value(kSectionPorts, "COM1"), "/dev/ttyUSB0");
    EXPECT_EQ(ini.Value(kSectionPorts, "COM16"), "/tmp/with space \"q\"");
    // A \x escape comes back as UTF-8 bytes, not as the single raw byte.
    EXPECT_EQ(ini.Value(kSectionPorts, "COM3"), "/tmp/caf\xc3\xa9");
    // A missing key and a missing group both give a value that tests false.
    EXPECT_FALSE(ini.Value(kSectionPorts, "COM2"));
    EXPECT_FALSE(ini.Value("Other", "port"));
}

// Written back as Qt writes it: sorted, one blank line between groups,
// comments gone, every other value as it was.
TEST(IniText, WritesBackSortedKeepingOtherValues) {
    IniText ini("; kept by hand\n[Ports]\nCOM3=/dev/pts/7\nCOM1=\"/dev/tty S, x\"\n\n"
                "[Zeta]\nb=1\na=@Variant(\\0\\0\\0\\x7f)\n[Device setup]\nspeed=3\n");
    ini.SetInt(kSectionDeviceSetup, kKeyPort, 4);
    // A group literally named General has to be escaped as %General on writing, because the
    // unescaped name means the empty group.
    ini.SetInt("General", "x", -1);
    EXPECT_EQ(ini.Text(), "[Device%20setup]\nport=4\nspeed=3\n\n"
                          "[%General]\nx=-1\n\n"
                          "[Ports]\nCOM1=\"/dev/tty S, x\"\nCOM3=/dev/pts/7\n\n"
                          "[Zeta]\na=@Variant(\\0\\0\\0\\x7f)\nb=1\n");
    // An empty text writes back as nothing, with no stray blank line.
    EXPECT_EQ(IniText().Text(), "");
}

TEST(RigName, PlainFileNamesOnly) {
    struct Case {
        std::string name;
        bool valid;
    };
    // Up to 64 characters pass. Reserved device names fail in any case and with any extension, but
    // COM10 and Console do not. A leading dot, a trailing dot or space, path separators, ':',
    // control characters and non-ASCII bytes all fail.
    const Case cases[] = {
        {"Steprig", true},
        {"Microscope 2", true},
        {"sample-stage_1.b", true},
        {std::string(64, 'a'), true},
        {"COM10", true},
        {"Console", true},
        {"", false},
        {std::string(65, 'a'), false},
        {".hidden", false},
        {"..", false},
        {"a/b", false},
        {"a\\b", false},
        {"rig:1", false},
        {"Ger\xc3\xa4t", false},
        {"tab\there", false},
        {"ends.", false},
        {"ends ", false},
        {"NUL", false},
        {"com1", false},
        {"lpt9.txt", false},
        {"aux .x", false},
    };
    for (const Case& c : cases) {
        std::string why;
        EXPECT_EQ(ValidRigName(c.name, &why), c.valid) << "\"" << c.name << "\": " << why;
        // The reason is filled exactly when the name is refused.
        EXPECT_EQ(why.empty(), c.valid) << c.name;
    }
}

} // namespace
} // namespace steprig
