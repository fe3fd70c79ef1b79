// Steprig.exe under wine against steprig-sim, killed during a 2000-step move:
// the next start asks with the simulator's position (the moving actuator's
// within the interval it names), the journal in %LOCALAPPDATA% of the prefix,
// and after Yes a GO moves on from there.

#include "SimLog.h"
#include "WineTest.h"
#include "journal/JournalRecord.h"
#include "res/Resource.h"
#include "rig/PositionDoubts.h"

#include <cstdio>
#include <filesystem>

namespace steprig::e2e {
namespace {

constexpr int kSteps = 2000;
// The kill comes this long after GO, so that the 2000-step move is still running when it lands.
constexpr int kKillAfterMs = 2500;
// The wait after the kill before the simulator's position is read.
constexpr int kChunkEndMs = 1000;

// The journal of whichever user of the prefix the program ran as.
std::string JournalText() {
    namespace fs = std::filesystem;
    // The error_code overloads make a missing users folder an empty loop instead of a throw; with
    // no journal found the text is empty and the status check below fails.
    std::error_code error;
    const fs::path users = fs::path(STEPRIG_WINEPREFIX) / "drive_c" / "users";
    for (const fs::directory_entry& user : fs::directory_iterator(users, error)) {
        const fs::path p = user.path() / "AppData" / "Local" / "Steprig" / "positions.journal";
        if (fs::exists(p, error))
            return ReadFile(p.string());
    }
    return {};
}

using WineKillTest = WineTest;

TEST_F(WineKillTest, RestartAfterAKillAsksWithTheMotorPosition) {
    WineSetup setup;
    setup.storedSpeed = 100;
    std::string error;
    ASSERT_TRUE(s.Start(setup, error)) << error;
    {
        WineProgram first(s);
        ASSERT_TRUE(first.StartConnected(error)) << error;
        ASSERT_TRUE(first.TypeInto(IDC_MOVE_STEPS, std::to_string(kSteps)));
        ASSERT_TRUE(first.Click(IDC_GO));
        SleepMs(kKillAfterMs);
        first.Kill();
    }
    SleepMs(kChunkEndMs);
    const int motor = std::stoi(s.Sim().State()["pos1"]);
    // A positive position shows that the move had begun before the kill.
    ASSERT_GT(motor, 0);

    const JournalRead saved = ReadJournal(JournalText());
    ASSERT_EQ(saved.status, JournalStatus::Ok) << JournalText();
    int offered[kActuators];
    // The positions the next start should offer, worked out from the journal.
    SavedPositions(saved.state, offered);
    char text[200];
    std::snprintf(text, sizeof text, "When Steprig last ended, the actuators stood at %d,0,0,0.",
                  offered[0]);
    std::string question = text;
    // A negative axis means the journal records no move in progress, so the offer must equal the
    // motor; otherwise the motor must lie within from..to, and the question names that interval.
    if (saved.state.axis < 0) {
        EXPECT_EQ(offered[0], motor);
    } else {
        EXPECT_GE(motor, saved.state.from);
        EXPECT_LE(motor, saved.state.to);
        std::snprintf(text, sizeof text, "\nActuator #1 was moving: it stands between %d and %d.",
                      saved.state.from, saved.state.to);
        question += text;
    }
    question += "\nTake these positions?";

    WineProgram second(s);
    ASSERT_TRUE(second.StartWithBox(error)) << error;
    EXPECT_EQ(second.BoxText(kWineBoxTimeoutMs), question);
    // Answering Yes makes the offered positions the fields' values.
    ASSERT_TRUE(second.AnswerBox("Return", kWineBoxTimeoutMs));
    ASSERT_TRUE(second.WaitBoxes(0, kWineBoxTimeoutMs).empty());
    EXPECT_EQ(second.FieldText(IDC_POS_STEPS[0]), std::to_string(offered[0]));
    ASSERT_TRUE(second.Click(IDC_CONNECT));
    ASSERT_TRUE(WaitForTail(s.Sim(), kConnectBytes, kWineLineTimeoutMs));
    ASSERT_TRUE(second.Click(IDC_ABSOLUTE));
    ASSERT_TRUE(second.TypeInto(IDC_MOVE_STEPS, "0"));
    ASSERT_TRUE(second.Click(IDC_GO));
    // Lets the move start, so that WaitQuiet does not see the line rest before it.
    SleepMs(1500);
    ASSERT_TRUE(WaitQuiet(s.Sim(), kWineLineTimeoutMs)) << FoldedHex(s.Sim().Received());
    // The absolute move to 0 travels -offered[0] from the motor's real place: a motor at 1400 with
    // 1350 offered ends at 50.
    EXPECT_EQ(std::stoi(s.Sim().State()["pos1"]), motor - offered[0]);
    EXPECT_EQ(second.FieldText(IDC_POS_STEPS[0]), "0");
    second.Kill();
}

} // namespace
} // namespace steprig::e2e
