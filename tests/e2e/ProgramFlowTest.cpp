// The real program under Xvfb against steprig-sim, driven with xdotool like
// an operator: connect, one move, EXIT; checked on the simulator's byte log,
// its motor positions and the settings the program leaves behind.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "Screenshot.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace steprig::e2e {
namespace {

// A move of 150 steps on actuator #3 at the default speed 50 (code 4):
// channel B, one full chunk and a remainder of 50.
constexpr char kMoveBytes[] = "C0 ED C0 C4 C0 D6 84 C0 F3 E4 B? C0 F3 B2 B?";

struct ExitCase {
    const char* name;
    const char* key; // the answer to the reset question
    const char* homeReturn;
    const char* pos3; // where the simulator's motor #3 ends
};

// The home return addresses all four actuators in order, and only #3 has
// steps to go.
const ExitCase kExitCases[] = {
    {"Yes", "Return",
     "40 6D 40 44 40 56 04 40 4D 40 44 40 56 04 "
     "C0 ED C0 E4 C0 D6 84 C0 F3 E4 B? C0 F3 B2 B? C0 CD C0 C4 C0 D6 84 ",
     "0"},
    {"No", "Escape", "", "150"},
};

void PrintTo(const ExitCase& c, std::ostream* out) {
    *out << c.name;
}

class ProgramFlowTest : public testing::TestWithParam<ExitCase> {};

TEST_P(ProgramFlowTest, ConnectMoveExit) {
    const ExitCase& c = GetParam();
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    Program program(s);
    ASSERT_TRUE(program.Start()) << program.Output();
    // The measured layout is the one on the screen.
    const PixelSize size = s.Desktop().Size(program.MainWindow());
    ASSERT_EQ(size.width, s.WindowSize().width);
    ASSERT_EQ(size.height, s.WindowSize().height);

    ASSERT_TRUE(program.Click(kConnect));
    ASSERT_TRUE(WaitForLine(s.Sim(), kConnectBytes, kLineTimeoutMs));
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "150"));
    ASSERT_TRUE(program.Click(kActuator3));
    ASSERT_TRUE(program.Click(kGo));
    const std::string moved = std::string(kConnectBytes) + " " + kMoveBytes;
    ASSERT_TRUE(WaitForLine(s.Sim(), moved, kLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    // To lay beside the Windows window's picture.
    EXPECT_FALSE(
        SaveScreenshot(s.Desktop().Display(), program.MainWindow(), "linux-" + CurrentTestName())
            .empty());
    ASSERT_TRUE(program.Click(kExit));
    ASSERT_TRUE(program.AnswerBox(c.key, kBoxTimeoutMs)) << "no reset question";
    EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();

    EXPECT_EQ(FoldedHex(s.Sim().Received()), moved + " " + c.homeReturn + kDisconnectBytes);
    auto state = s.Sim().State();
    EXPECT_EQ(state["pos3"], c.pos3);
    EXPECT_EQ(state["errors"], "0");
    const std::string settings = s.SettingsText();
    EXPECT_EQ(IniValue(settings, "Device%20setup", "port"), "0") << settings;
    EXPECT_EQ(IniValue(settings, "Device%20setup", "speed"), "50") << settings;
    EXPECT_EQ(IniValue(settings, "Ports", "COM1"), s.Sim().Link()) << settings;
}

// Clicks made while a move runs, except on "Stop", are dropped, not acted on
// after it: Reset must not ask, Connect must not disconnect.
TEST(ProgramInputTest, InputDuringAMoveIsDropped) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    Program program(s);
    ASSERT_TRUE(program.StartConnected(error)) << error;
    // 500 steps on #1 at speed 50: five chunks, two seconds.
    ASSERT_TRUE(program.TypeInto(kMoveSteps, "500"));
    ASSERT_TRUE(program.Click(kGo));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    ASSERT_TRUE(program.Click(kReset));
    ASSERT_TRUE(program.Click(kConnect));
    const std::string once = std::string(kConnectBytes) +
                             " 40 6D 40 44 40 56 04 40 73 64 A? 40 73 64 A? 40 73 64 A?"
                             " 40 73 64 A? 40 73 64 A?";
    ASSERT_TRUE(WaitForLine(s.Sim(), once, kLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    // Time for anything replayed to show on the line.
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    EXPECT_EQ(FoldedHex(s.Sim().Received()), once);
    EXPECT_TRUE(program.Running());

    ASSERT_TRUE(program.Click(kExit));
    ASSERT_TRUE(program.AnswerBox("Escape", kBoxTimeoutMs)) << "no reset question";
    EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();
}

INSTANTIATE_TEST_SUITE_P(Answer, ProgramFlowTest, testing::ValuesIn(kExitCases),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace steprig::e2e
