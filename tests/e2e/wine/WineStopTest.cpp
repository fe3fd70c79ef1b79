// Steprig.exe under wine against steprig-sim: a long move ended by a click on
// "Stop" or by Esc, and a move given up on a controller that stops answering.

#include "SimLog.h"
#include "WineTest.h"
#include "res/Resource.h"

namespace steprig::e2e {
namespace {

// 5000 steps on #1 at speed 100 (code 3): fifty chunks, some 15 s.
constexpr int kSteps = 5000;
constexpr int kStopAfterMs = 1500;

struct StopCase {
    const char* name;
    bool byEsc;
};

void PrintTo(const StopCase& c, std::ostream* out) {
    *out << c.name;
}

using WineStopTest = WineParamTest<StopCase>;

TEST_P(WineStopTest, StopEndsTheMoveAndTheFieldHoldsWhatWasSent) {
    const StopCase& c = GetParam();
    WineSetup setup;
    setup.storedSpeed = 100;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.TypeInto(IDC_MOVE_STEPS, std::to_string(kSteps)));

    ASSERT_TRUE(program.Click(IDC_GO));
    SleepMs(kStopAfterMs);
    if (c.byEsc)
        ASSERT_TRUE(program.Key("Escape"));
    else
        ASSERT_TRUE(program.Click(IDC_GO));
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());

    // Whole chunks, far fewer than asked for, and nothing after them.
    const int sent = StepsSent(s.Sim().Received()).steps[0];
    ASSERT_GT(sent, 0);
    ASSERT_LT(sent, kSteps);
    EXPECT_EQ(sent % 100, 0);
    EXPECT_EQ(s.Sim().State()["pos1"], std::to_string(sent));
    EXPECT_TRUE(program.Running());
    EXPECT_TRUE(program.WaitBoxes(0, kWineBoxTimeoutMs).empty()) << "a message box";
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), std::to_string(sent));
    EXPECT_EQ(s.Sim().State()["connect_a"], "1");

    // The move has ended: Esc leaves, without a byte.
    const Bytes before = s.Sim().Received();
    ASSERT_TRUE(program.Key("Escape"));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(Hex(s.Sim().Received()), Hex(before));
}

INSTANTIATE_TEST_SUITE_P(By, WineStopTest,
                         testing::Values(StopCase{"StopClick", false}, StopCase{"Esc", true}),
                         [](const auto& info) { return std::string(info.param.name); });

using WineGiveUpTest = WineTest;

// Three unanswered status queries (some 9 s) end the move.
TEST_F(WineGiveUpTest, SilentControllerEndsTheMoveWithItsMessage) {
    WineSetup setup;
    setup.simOptions = {"--quiet", "--never-answer"};
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    WineProgram program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    ASSERT_TRUE(program.Click(IDC_GO));

    EXPECT_EQ(
        program.BoxText(kWineBoxTimeoutMs + 10000),
        "The controller on COM1 does not answer.\nThe move was stopped; the positions shown may be "
        "off.");
    ASSERT_TRUE(program.AnswerBox("Return", kWineBoxTimeoutMs));
    // Then the window asks about the chunk the give-up left in doubt; No
    // keeps the doubt.
    EXPECT_NE(program.BoxText(kWineBoxTimeoutMs).find(" was moving: it stands between "),
              std::string::npos);
    ASSERT_TRUE(program.AnswerBox("n", kWineBoxTimeoutMs));
    EXPECT_TRUE(program.WaitBoxes(0, kWineBoxTimeoutMs).empty());
    // The counter keeps the steps that were sent.
    const int sent = StepsSent(s.Sim().Received()).steps[0];
    EXPECT_GT(sent, 0);
    EXPECT_EQ(program.FieldText(IDC_POS_STEPS[0]), std::to_string(sent));

    // Disconnected: EXIT asks nothing and ends the program.
    ASSERT_TRUE(program.Click(IDC_EXIT));
    EXPECT_EQ(program.Wait(kWineExitTimeoutMs), 0);
    EXPECT_EQ(s.StoredValue("speed"), 50);
}

} // namespace
} // namespace steprig::e2e
