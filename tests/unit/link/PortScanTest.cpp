// Which device each of the sixteen entries opens, and what the list shows
// for it, on small fake machines.
#include "FakeDeviceTree.h"
#include "link/AdapterLabel.h"
#include "link/PortNames.h"
#include "link/PortScanPosix.h"

#include <functional>
#include <gtest/gtest.h>

namespace steprig::test {
namespace {

// The by-id names of three adapters, as the fake tree plugs them; their entry order and labels are
// derived from these names.
constexpr char kFtdi[] = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
constexpr char kCp2102[] = "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0";
constexpr char kArduino[] = "usb-Arduino__www.arduino.cc__0043_85736323-if00";

// Each test gets its own fake device tree as the scan root; TearDown clears overrides and the root
// so no later test inherits them.
class PortEntriesTest : public ::testing::Test {
protected:
    void SetUp() override { SetPortScanRoot(m_tree.Root()); }
    void TearDown() override {
        ClearPortDevices();
        SetPortScanRoot("");
    }

    // Entry texts and devices (relative to the tree) of entries 0 ... 15.
    std::vector<std::string> Texts() const {
        std::vector<std::string> texts;
        for (int n = 0; n < kPortEntries; ++n)
            texts.push_back(PortEntryText(n));
        return texts;
    }
    // Strips the tree root and its slash so that found devices compare as tree-relative paths;
    // absolute override paths outside the tree, such as /dev/ttyUSB7, are left as they are.
    std::vector<std::string> Devices() const {
        std::vector<std::string> devices;
        for (int n = 0; n < kPortEntries; ++n) {
            std::string d = PortDeviceName(n);
            if (d.compare(0, m_tree.Root().size() + 1, m_tree.Root() + "/") == 0)
                d = d.substr(m_tree.Root().size() + 1);
            devices.push_back(d);
        }
        return devices;
    }

    FakeDeviceTree m_tree;
};

// The entries with a device come first; every entry after them is its bare
// name and opens nothing.
void ExpectEntries(const std::vector<std::string>& texts, const std::vector<std::string>& devices,
                   const std::vector<std::pair<std::string, std::string>>& expected) {
    ASSERT_EQ(texts.size(), size_t(kPortEntries));
    for (size_t n = 0; n < texts.size(); ++n) {
        SCOPED_TRACE(n);
        if (n < expected.size()) {
            EXPECT_EQ(texts[n], expected[n].first);
            EXPECT_EQ(devices[n], expected[n].second);
        } else {
            // An entry past the expected ones shows "COM" and its 1-based number, so index 2 shows
            // "COM3".
            EXPECT_EQ(texts[n], "COM" + std::to_string(n + 1));
            EXPECT_EQ(devices[n], "");
        }
    }
}

TEST_F(PortEntriesTest, DevicesTakeEntriesInOrder) {
    struct Case {
        const char* name;
        std::function<void(FakeDeviceTree&)> build;
        std::vector<std::pair<std::string, std::string>> entries;
    };
    const std::string byId = "dev/serial/by-id/";
    const Case cases[] = {
        {"none", [](FakeDeviceTree&) {}, {}},
        {"real UARTs only, by number, without phantoms and consoles",
         [](FakeDeviceTree& t) {
             // The UARTs are added out of order but come out by number as 0, 1, 10. ttyS2, ttyS3
             // and ttyS4 are absent from the expected entries.
             t.AddUart(10);
             t.AddUart(1);
             t.AddUart(0);
             t.AddUart(2, 0);       // no UART behind it
             t.AddUart(3, 4, true); // the console
             t.AddUart(4);
             t.SetActiveConsoles("tty0 ttyS4");
         },
         {{"COM1  ttyS0", "dev/ttyS0"},
          {"COM2  ttyS1", "dev/ttyS1"},
          {"COM3  ttyS10", "dev/ttyS10"}}},
        {"adapters only, by their by-id names",
         [](FakeDeviceTree& t) {
             // The adapters are plugged as FTDI, CP2102, Arduino but listed as Arduino, FTDI,
             // CP2102, which is the alphabetical order of their by-id names.
             t.PlugAdapter(kFtdi, "ttyUSB0", "FT232R USB UART", "A50285BI", 1);
             t.PlugAdapter(kCp2102, "ttyUSB1", "CP2102 USB to UART Bridge Controller", "0001", 2);
             t.PlugAdapter(kArduino, "ttyACM0", "Arduino Uno", "85736323", 3);
         },
         {{"COM1  USB Arduino", byId + kArduino},
          {"COM2  USB FT232R", byId + kFtdi},
          {"COM3  USB CP2102", byId + kCp2102}}},
        {"both: UARTs first",
         [](FakeDeviceTree& t) {
             // The adapter is plugged before the UART, yet the UART still takes COM1.
             t.PlugAdapter(kFtdi, "ttyUSB0", "FT232R USB UART", "A50285BI");
             t.AddUart(0);
         },
         {{"COM1  ttyS0", "dev/ttyS0"}, {"COM2  USB FT232R", byId + kFtdi}}},
        {"any by-id link counts, even one that leads nowhere",
         [](FakeDeviceTree& t) { t.AddByIdLink("usb-Acme_Stepper_Box_42-if00", "../../ttyUSB9"); },
         {{"COM1  USB Acme Stepper", byId + "usb-Acme_Stepper_Box_42-if00"}}},
    };
    // Each case builds its own tree and points the scan at it, so the fixture's m_tree plays no
    // part here.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeDeviceTree tree;
        c.build(tree);
        SetPortScanRoot(tree.Root());
        std::vector<std::string> devices;
        for (int n = 0; n < kPortEntries; ++n) {
            std::string d = PortDeviceName(n);
            // Only non-empty names are cut, because an entry without a device returns "" and
            // substr past its end would throw.
            devices.push_back(d.empty() ? d : d.substr(tree.Root().size() + 1));
        }
        ExpectEntries(Texts(), devices, c.entries);
    }
}

// The entry of an adapter follows its by-id name, not the ttyUSB number the
// kernel happens to give it, and it opens the by-id path that stays.
TEST_F(PortEntriesTest, RepluggedAdapterKeepsItsEntry) {
    // The FTDI adapter has the higher ttyUSB number but takes COM1. After replugging as ttyUSB2,
    // both entries and their by-id paths come back unchanged.
    m_tree.PlugAdapter(kFtdi, "ttyUSB1", "FT232R USB UART", "A50285BI", 1);
    m_tree.PlugAdapter(kCp2102, "ttyUSB0", "CP2102 USB to UART Bridge Controller", "0001", 2);
    RefreshPortDevices();
    const std::vector<std::string> before = Devices();
    ASSERT_EQ(PortEntryText(0), "COM1  USB FT232R");

    // While the FTDI adapter is unplugged, the CP2102 moves up into COM1.
    m_tree.UnplugAdapter(kFtdi, "ttyUSB1", 1);
    RefreshPortDevices();
    EXPECT_EQ(PortEntryText(0), "COM1  USB CP2102");

    m_tree.PlugAdapter(kFtdi, "ttyUSB2", "FT232R USB UART", "A50285BI", 3);
    RefreshPortDevices();
    EXPECT_EQ(Devices(), before);
    EXPECT_EQ(PortEntryText(0), "COM1  USB FT232R");
    EXPECT_EQ(PortEntryText(1), "COM2  USB CP2102");
    EXPECT_EQ(Devices()[0], std::string("dev/serial/by-id/") + kFtdi);
}

// A [Ports] key wins for its entry; the other entries keep their devices.
TEST_F(PortEntriesTest, OverrideWinsForItsEntryOnly) {
    m_tree.AddUart(0);
    m_tree.PlugAdapter(kFtdi, "ttyUSB0", "FT232R USB UART", "A50285BI");
    RefreshPortDevices();
    // Overrides take entries 0 and 1, where ttyS0 and the FTDI adapter were found. Those devices
    // are not pushed on to entries 2 and 3, which stay bare.
    SetPortDevice(0, "/dev/ttyUSB7");
    SetPortDevice(1, "/home/op/steprig/.run/simulator");
    SetPortDevice(4, m_tree.Path("dev/serial/by-id/") + kFtdi);
    SetPortDevice(5, m_tree.Path("dev/pts/3"));
    ExpectEntries(Texts(), Devices(),
                  {{"COM1  ttyUSB7", "/dev/ttyUSB7"},
                   {"COM2  simulator", "/home/op/steprig/.run/simulator"},
                   {"COM3", ""},
                   {"COM4", ""},
                   {"COM5  USB FT232R", std::string("dev/serial/by-id/") + kFtdi},
                   {"COM6  pts/3", "dev/pts/3"}});

    // An empty override drops entry 0's key, so the found ttyS0 returns there while entry 1 keeps
    // its override.
    SetPortDevice(0, "");
    EXPECT_EQ(PortEntryText(0), "COM1  ttyS0");
    EXPECT_EQ(PortEntryText(1), "COM2  simulator");
}

TEST_F(PortEntriesTest, MoreThanSixteenDevicesFillTheSixteenEntries) {
    // Four UARTs and fourteen adapters make 18 devices: the UARTs fill entries 0 to 3 and adapters
    // SN10 to SN21 fill 4 to 15. SN22 and SN23 get no entry.
    for (int n = 0; n < 4; ++n)
        m_tree.AddUart(n);
    for (int i = 0; i < 14; ++i) {
        const std::string serial = "SN" + std::to_string(10 + i);
        m_tree.PlugAdapter("usb-FTDI_FT232R_USB_UART_" + serial + "-if00-port0",
                           "ttyUSB" + std::to_string(i), "FT232R USB UART", serial, i + 1);
    }
    EXPECT_EQ(ScanSerialPorts(m_tree.Root()).size(), 18u);
    RefreshPortDevices();
    const std::vector<std::string> texts = Texts();
    EXPECT_EQ(texts[3], "COM4  ttyS3");
    // Fourteen adapters of one model are told apart by their serial numbers.
    EXPECT_EQ(texts[4], "COM5  USB FT232R SN10");
    EXPECT_EQ(texts[15], "COM16  USB FT232R SN21");
    EXPECT_EQ(PortDeviceName(16), "");
    EXPECT_EQ(PortEntryText(16), "COM17");
}

// What the list shows is what Connect opens, until the devices are looked
// for again.
TEST_F(PortEntriesTest, EntriesHoldUntilLookedForAgain) {
    // Only ttyS0 exists when the root is set. ttyS1, added afterwards, stays unseen until
    // RefreshPortDevices looks again.
    FakeDeviceTree tree;
    tree.AddUart(0);
    SetPortScanRoot(tree.Root());
    tree.AddUart(1);
    EXPECT_EQ(PortEntryText(1), "COM2");
    RefreshPortDevices();
    EXPECT_EQ(PortEntryText(1), "COM2  ttyS1");
}

// AdapterLabels works on the whole list at once, because serial numbers or interface suffixes are
// added only when two adapters would otherwise share a label.
TEST(AdapterLabelTest, LabelsTellAdaptersApart) {
    struct Case {
        const char* name;
        std::vector<AdapterFacts> adapters;
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {"the product's first word after the bus",
         {{kFtdi, "FT232R USB UART", "A50285BI"}},
         {"USB FT232R"}},
        {"a product that starts with the bus's name stands alone",
         {{"usb-1a86_USB2.0-Serial-if00-port0", "USB2.0-Serial", ""}},
         {"USB2.0-Serial"}},
        {"without sysfs, vendor and model from the by-id name",
         {{kCp2102, "", ""}},
         {"USB Silicon Labs"}},
        {"a name without a bus", {{"Stepper", "", ""}}, {"Stepper"}},
        {"one model twice: serial numbers, from sysfs or the by-id name",
         {{kFtdi, "FT232R USB UART", "A50285BI"},
          {"usb-FTDI_FT232R_USB_UART_B7-if00-port0", "FT232R USB UART", ""}},
         {"USB FT232R A50285BI", "USB FT232R B7"}},
        {"two ports of one adapter: the second interface",
         {{"usb-FTDI_Dual_RS232-HS_FT1X-if00-port0", "Dual RS232-HS", "FT1X"},
          {"usb-FTDI_Dual_RS232-HS_FT1X-if01-port0", "Dual RS232-HS", "FT1X"}},
         {"USB Dual FT1X", "USB Dual FT1X if01"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AdapterLabels(c.adapters), c.labels);
    }
}

TEST(PortNamesTest, OverridesComeFirstElseTheDeviceFound) {
    FakeDeviceTree tree;
    tree.AddUart(1);
    SetPortScanRoot(tree.Root());
    ClearPortDevices();
    // The only device found, ttyS1, takes entry 0 and is returned as a path inside the tree.
    EXPECT_EQ(PortDeviceName(0), tree.Path("dev/ttyS1"));
    EXPECT_EQ(PortDeviceName(1), "");
    EXPECT_EQ(PortDeviceName(15), "");

    SetPortDevice(0, "/dev/ttyUSB0");
    SetPortDevice(3, "/tmp/steprig-sim");
    EXPECT_EQ(PortDeviceName(0), "/dev/ttyUSB0");
    EXPECT_EQ(PortDeviceName(3), "/tmp/steprig-sim");
    EXPECT_EQ(PortDeviceName(1), "");

    SetPortDevice(0, "");
    EXPECT_EQ(PortDeviceName(0), tree.Path("dev/ttyS1"));
    ClearPortDevices();
    EXPECT_EQ(PortDeviceName(3), "");
    // This plain TEST has no fixture TearDown, so it resets the scan root itself.
    SetPortScanRoot("");
}

} // namespace
} // namespace steprig::test
