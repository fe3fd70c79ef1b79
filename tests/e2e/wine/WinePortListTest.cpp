// Steprig.exe under wine with ports that wine's device manager lists, as
// Windows lists USB adapters: COM3 and COM23, the simulator on COM23. The
// entry after COM16 is COM23's; it connects, moves and is stored as 22.

#include "Screenshot.h"
#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

namespace steprig::e2e {
namespace {

using WinePortListTest = WineTest;

TEST_F(WinePortListTest, PortAboveSixteenIsListedChosenConnectedMovedAndStored) {
    WineSetup setup;
    setup.comNumber = 23;
    setup.listedPorts = {3, 23};
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.Start(error)) << error;

    // The list dropped down shows COM3 and COM23 by their device names.
    ASSERT_TRUE(program.Click(IDC_PORT));
    SleepMs(500);
    EXPECT_FALSE(program.Screenshot("windows-" + CurrentTestName() + "-list").empty());
    ASSERT_TRUE(program.Click(IDC_PORT));
    // The last entry: COM23.
    ASSERT_TRUE(program.Key("End"));
    ASSERT_TRUE(program.Click(IDC_CONNECT));
    ASSERT_TRUE(WaitForLine(s.Sim(), kConnectBytes, kWineLineTimeoutMs))
        << "nothing on COM23: " << FoldedHex(s.Sim().Received());

    ASSERT_TRUE(program.TypeInto(IDC_MOVE_STEPS, "150"));
    ASSERT_TRUE(program.Click(IDC_GO));
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "150", kWineLineTimeoutMs))
        << FoldedHex(s.Sim().Received());
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs));
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), "150");

    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
    ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(s.StoredValue("port"), 22);
}

// A stored port whose adapter has gone falls back to COM1: with nothing
// listed above COM16, the stored 22 has no entry, and EXIT stores 0.
TEST_F(WinePortListTest, StoredPortThatHasGoneFallsBackToTheFirst) {
    WineSetup setup;
    setup.storedPort = 22;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.BoxText(kWineBoxTimeoutMs), "Do you want to reset all positions?");
    ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(s.StoredValue("port"), 0);
}

} // namespace
} // namespace steprig::e2e
