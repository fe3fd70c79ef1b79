// Steprig.exe under wine on its own X display against steprig-sim: the window
// as it starts, Connect and Disconnect, and the two ways out, EXIT (which
// asks, disconnects and stores the port and speed) and Esc (which stores
// nothing), read back from the registry.

#include "Screenshot.h"
#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

#include <iostream>

namespace steprig::e2e {
namespace {

// Every control a test clicks or reads.
const int kUsedControls[] = {IDC_EXIT,        IDC_UNIT,        IDC_MOVE_UNITS,   IDC_ACTUATOR[0],
                             IDC_GO,          IDC_PORT,        IDC_STEP,         IDC_MOVE_STEPS,
                             IDC_ACTUATOR[1], IDC_ACTUATOR[2], IDC_ACTUATOR[3],  IDC_CONNECT,
                             IDC_READ,        IDC_RESET,       IDC_SAVE,         IDC_ABSOLUTE,
                             IDC_INCREMENTAL, IDC_SPEED,       IDC_POS_STEPS[0], IDC_POS_STEPS[1],
                             IDC_POS_UNITS[1]};

using WineWindowTest = WineTest;

TEST_F(WineWindowTest, StartShowsTheTemplateSize) {
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.Start(error)) << error;
    EXPECT_FALSE(program.Screenshot("windows-" + CurrentTestName()).empty());

    // The window the program measured is the one on the screen, and its
    // client area is the template's size.
    const DialogLayout& layout = program.Layout();
    const PixelSize size = s.Desktop().Size(program.MainWindow());
    EXPECT_EQ(size.width, layout.windowW);
    EXPECT_EQ(size.height, layout.windowH);
    EXPECT_EQ(layout.client.w, layout.templateW);
    EXPECT_EQ(layout.client.h, layout.templateH);
    // wine's frame lies around the client area: a caption above it.
    EXPECT_GT(layout.client.y, layout.client.x);
    EXPECT_LE(layout.client.x + layout.client.w, layout.windowW);
    EXPECT_LE(layout.client.y + layout.client.h, layout.windowH);
    for (int id : kUsedControls) {
        SCOPED_TRACE(id);
        ASSERT_EQ(layout.controls.count(id), 1u);
        const LayoutRect& r = layout.controls.at(id);
        EXPECT_GT(r.w, 0);
        EXPECT_GT(r.h, 0);
        EXPECT_GE(r.x, layout.client.x);
        EXPECT_GE(r.y, layout.client.y);
        EXPECT_LE(r.x + r.w, layout.client.x + layout.client.w);
        // The port list's rectangle reaches down over its drop-down part.
        if (id != IDC_PORT) {
            EXPECT_LE(r.y + r.h, layout.client.y + layout.client.h);
        }
    }

    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_TRUE(s.Sim().Received().empty());
}

// At 144 DPI the dialog is laid out from its font at that DPI: its client
// area is about half as large again as at 96 DPI, in both directions, and
// every control still lies inside it.
TEST_F(WineWindowTest, HighDpiScreenLaysTheDialogOutLarger) {
    DialogLayout at96;
    {
        WineSession plain;
        std::string error;
        ASSERT_TRUE(plain.Start({}, error)) << error;
        WineProgram program(plain);
        ASSERT_TRUE(program.Start(error)) << error << plain.Logs();
        at96 = program.Layout();
        ASSERT_TRUE(program.Key("Escape"));
        EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    }
    WineSetup setup;
    setup.dpi = 144;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.Start(error)) << error;
    const DialogLayout& at144 = program.Layout();
    // The picture once the window has painted all of itself.
    SleepMs(1500);
    EXPECT_FALSE(program.Screenshot("windows-" + CurrentTestName()).empty());
    ASSERT_GT(at96.client.w, 0);
    ASSERT_GT(at96.client.h, 0);
    std::cout << "client area at 96 DPI " << at96.client.w << "x" << at96.client.h
              << ", at 144 DPI " << at144.client.w << "x" << at144.client.h << "\n";
    const double wide = double(at144.client.w) / at96.client.w;
    const double high = double(at144.client.h) / at96.client.h;
    // Dialog units follow the font's average character width and height in
    // whole pixels, so the ratio is 1.5 only to within that rounding (a
    // width of 7 pixels at 96 DPI becomes 10, not 10.5, at 144 DPI).
    EXPECT_NEAR(wide, 1.5, 0.08) << at96.client.w << " -> " << at144.client.w;
    EXPECT_NEAR(high, 1.5, 0.08) << at96.client.h << " -> " << at144.client.h;
    EXPECT_EQ(at144.client.w, at144.templateW);
    EXPECT_EQ(at144.client.h, at144.templateH);
    for (int id : kUsedControls) {
        SCOPED_TRACE(id);
        ASSERT_EQ(at144.controls.count(id), 1u);
        const LayoutRect& r = at144.controls.at(id);
        EXPECT_LE(r.x + r.w, at144.client.x + at144.client.w);
    }
    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
}

TEST_F(WineWindowTest, ConnectAndDisconnectSendTheirBytesOnBothChannels) {
    std::string error;
    ASSERT_TRUE(s.Start({}, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    EXPECT_TRUE(WaitForState(s.Sim(), "connect_a", "1", kWineLineTimeoutMs));
    EXPECT_TRUE(WaitForState(s.Sim(), "connect_b", "1", kWineLineTimeoutMs));

    ASSERT_TRUE(program.Click(IDC_CONNECT));
    const std::string both = std::string(kConnectBytes) + " " + kDisconnectBytes;
    ASSERT_TRUE(WaitForLine(s.Sim(), both, kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    EXPECT_TRUE(WaitForState(s.Sim(), "connect_a", "0", kWineLineTimeoutMs));
    EXPECT_TRUE(WaitForState(s.Sim(), "connect_b", "0", kWineLineTimeoutMs));

    // Not connected: EXIT asks nothing.
    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(Hex(s.Sim().Received()), both);
}

// "Steprig.exe --rig NAME" is the program NAME: its caption and its own
// registry key, beside Steprig's untouched.
TEST_F(WineWindowTest, WithARigNameItIsThatProgram) {
    std::string error;
    WineSetup setup;
    setup.storedSpeed = 77;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    s.ForgetRig("Bench B");
    WineProgram program(s);
    program.SetArguments({"--rig", "Bench B"}, "Bench B");
    ASSERT_TRUE(program.Start(error)) << error << s.Logs();
    // Not connected: EXIT asks nothing and stores B's port and speed.
    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(s.StoredValue("speed", "Bench B"), 50);
    EXPECT_EQ(s.StoredValue("port", "Bench B"), 0);
    EXPECT_EQ(s.StoredValue("speed"), 77);
    s.ForgetRig("Bench B");
}

struct LeaveCase {
    const char* name;
    bool byExit;     // EXIT, answering No to the reset question; else Esc
    int port, speed; // in the registry afterwards
    const char* bytes;
};

void PrintTo(const LeaveCase& c, std::ostream* out) {
    *out << c.name;
}

// The registry holds port 1 (COM2) and speed 70 before the start; the test
// picks COM3, where the simulator is, and speed 97 (End, then three steps
// left on the slider).
constexpr int kStoredPort = 1;
constexpr int kStoredSpeed = 70;
const LeaveCase kLeaveCases[] = {
    {"Exit", true, 2, 97, "40 52 C0 D2 40 72 C0 F2"},
    {"Esc", false, kStoredPort, kStoredSpeed, "40 52 C0 D2"},
};

using WineLeaveTest = WineParamTest<LeaveCase>;

TEST_P(WineLeaveTest, StoresPortAndSpeedOnExitOnly) {
    const LeaveCase& c = GetParam();
    WineSetup setup;
    setup.comNumber = 3;
    setup.storedPort = kStoredPort;
    setup.storedSpeed = kStoredSpeed;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.Start(error)) << error;

    // Open the list and close it again, then one entry down: COM3.
    ASSERT_TRUE(program.Click(IDC_PORT));
    ASSERT_TRUE(program.Click(IDC_PORT));
    ASSERT_TRUE(program.Key("Down"));
    ASSERT_TRUE(program.Click(IDC_SPEED));
    for (const char* key : {"End", "Left", "Left", "Left"})
        ASSERT_TRUE(program.Key(key));
    ASSERT_TRUE(program.Click(IDC_CONNECT));
    ASSERT_TRUE(WaitForLine(s.Sim(), kConnectBytes, kWineLineTimeoutMs))
        << "nothing on COM3: " << FoldedHex(s.Sim().Received());

    if (c.byExit) {
        ASSERT_TRUE(program.Click(IDC_EXIT));
        EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
        ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
    } else {
        ASSERT_TRUE(program.Key("Escape"));
    }
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(Hex(s.Sim().Received()), c.bytes);
    EXPECT_EQ(s.StoredValue("port"), c.port);
    EXPECT_EQ(s.StoredValue("speed"), c.speed);
}

INSTANTIATE_TEST_SUITE_P(By, WineLeaveTest, testing::ValuesIn(kLeaveCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
