// The window's INI settings as steprig-cmd reads them.

#include "cmd/StoredSettings.h"

#include <gtest/gtest.h>

namespace steprig {
namespace {

// Port and speed come only from the "Device%20setup" section, CRLF endings included; the General
// section's port=9 is ignored. A COMn entry fills devices[n-1], so COM16 goes to index 15 and COM3
// to index 2. The quoted value loses its outer quotes and its backslash escapes.
TEST(SettingsIni, ReadsPortSpeedAndDevices) {
    const StoredSettings s = ParseSettingsIni("[General]\nport=9\n\n"
                                              "[Device%20setup]\r\nport=3\r\nspeed=77\r\n\n"
                                              "[Ports]\nCOM1=/dev/ttyUSB0\n"
                                              "COM16=\"/tmp/with space \\\"q\\\"\"\n"
                                              "COM17=/dev/nope\nCOMx=/dev/nope\n"
                                              "COM3=/tmp/caf\\xe9\n");
    EXPECT_EQ(s.port, 3);
    EXPECT_EQ(s.speed, 77);
    EXPECT_EQ(s.devices[0], "/dev/ttyUSB0");
    EXPECT_EQ(s.devices[15], "/tmp/with space \"q\"");
    EXPECT_EQ(s.devices[2], "/tmp/caf\xc3\xa9");
    // No COM2 entry is given, so index 1 stays empty.
    EXPECT_TRUE(s.devices[1].empty());
}

// The texts hold input that is empty, out of range, non-numeric, partly numeric, or empty, plus
// section names that don't match exactly. Each must leave port 0 and speed 50.
TEST(SettingsIni, UnusableValuesReadAsDefaults) {
    const char* texts[] = {
        "",
        "[Device%20setup]\nport=256\nspeed=101\n",
        "[Device%20setup]\nport=-1\nspeed=x\n",
        "[Device%20setup]\nport=2x\nspeed=\n",
        "[Device setup ]\nport=4\n",
        "[Other]\nport=4\nspeed=4\n",
    };
    for (const char* t : texts) {
        SCOPED_TRACE(t);
        const StoredSettings s = ParseSettingsIni(t);
        EXPECT_EQ(s.port, 0);
        EXPECT_EQ(s.speed, 50);
    }
}

} // namespace
} // namespace steprig
