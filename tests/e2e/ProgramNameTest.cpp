// The program's name comes from its executable, not from the command that
// started it: through a link named otherwise (as a menu entry or a packaged
// command may spell it) the captions, the settings file and the state folder
// stay "Steprig"; a renamed copy, a second rig, has a state folder and a
// caption of its own.
// "--rig NAME" runs it as the program NAME.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

namespace steprig::e2e {
namespace {

namespace fs = std::filesystem;

constexpr int kWindowTimeoutMs = 15000;

TEST(ProgramNameTest, StartedThroughALinkOfAnotherNameItIsStillSteprig) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    const std::string link = s.WorkFolder() + "/stage-control";
    fs::create_symlink(STEPRIG_PATH, link);

    // Connect reaches the simulator only through the [Ports] key of
    // Steprig.conf.
    Program program(s);
    ASSERT_TRUE(program.StartConnected(error, link)) << error;
    EXPECT_EQ(s.Desktop().Title(program.MainWindow()), "Steprig");

    ASSERT_TRUE(program.Click(kExit));
    const std::vector<WindowId> boxes = program.WaitBoxes(1, kBoxTimeoutMs);
    ASSERT_EQ(boxes.size(), 1u) << "no reset question";
    EXPECT_EQ(s.Desktop().Title(boxes[0]), "Steprig");
    ASSERT_TRUE(program.AnswerBox("Escape", kBoxTimeoutMs));
    EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();

    // EXIT stored the speed in Steprig.conf, and no settings file of
    // another name came.
    EXPECT_EQ(IniValue(s.SettingsText(), "Device%20setup", "speed"), "50") << s.SettingsText();
    const fs::path store =
        fs::path(s.Environment().at("XDG_CONFIG_HOME")) / "Local AppWizard-Generated Applications";
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(store))
        if (entry.path().extension() == ".conf")
            files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Steprig.conf"});
}

TEST(ProgramNameTest, RenamedCopyKeepsAJournalOfItsOwn) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    const std::string copy = s.WorkFolder() + "/Rig2";
    fs::copy_file(STEPRIG_PATH, copy);
    fs::permissions(copy, fs::perms::owner_all);
    const fs::path state = s.Environment().at("XDG_STATE_HOME");

    // Each window is captioned with its rig, so that the two are told apart.
    const std::pair<std::string, std::string> rigs[] = {{STEPRIG_PATH, "Steprig"}, {copy, "Rig2"}};
    for (const auto& [path, caption] : rigs) {
        ChildProcess p;
        ASSERT_TRUE(p.Start({path}, s.Environment(), s.WorkFolder(), s.NewOutputPath()));
        const std::vector<WindowId> windows =
            s.Desktop().WaitWindows(p.Pid(), caption, 1, kWindowTimeoutMs);
        ASSERT_EQ(windows.size(), 1u) << "no window captioned " << caption;
        EXPECT_EQ(s.Desktop().Title(windows[0]), caption);
        ASSERT_TRUE(s.Desktop().Key(windows[0], "Escape"));
        EXPECT_EQ(p.Wait(kExitTimeoutMs), 0);
    }
    EXPECT_TRUE(fs::exists(state / "Steprig" / "positions.lock"));
    EXPECT_TRUE(fs::exists(state / "Rig2" / "positions.lock"));
}

std::string StoreFolder(ProgramSession& s) {
    return s.Environment().at("XDG_CONFIG_HOME") + "/Local AppWizard-Generated Applications";
}

TEST(ProgramNameTest, WithARigNameItIsThatProgram) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    const std::string before = s.SettingsText();
    const std::string rigFile = StoreFolder(s) + "/Bench B.conf";
    WriteFile(rigFile, "[Device%20setup]\nport=3\nspeed=77\n");

    ChildProcess p;
    ASSERT_TRUE(p.Start({STEPRIG_PATH, "--rig", "Bench B"}, s.Environment(), s.WorkFolder(),
                        s.NewOutputPath()));
    const std::vector<WindowId> windows =
        s.Desktop().WaitWindows(p.Pid(), "Bench B", 1, kWindowTimeoutMs);
    ASSERT_EQ(windows.size(), 1u) << "no window captioned \"Bench B\"";
    // EXIT, not connected: no question, the port and speed it read are
    // stored back into the rig's own file.
    const PixelRect exit = s.Control(kExit);
    ASSERT_TRUE(s.Desktop().Click(windows[0], exit.x + exit.w / 2, exit.y + exit.h / 2));
    EXPECT_EQ(p.Wait(kExitTimeoutMs), 0);
    const std::string stored = ReadFile(rigFile);
    EXPECT_EQ(IniValue(stored, "Device%20setup", "port"), "3") << stored;
    EXPECT_EQ(IniValue(stored, "Device%20setup", "speed"), "77") << stored;
    EXPECT_EQ(s.SettingsText(), before);
}

// A window opened while others are open, of the same rig or another, opens
// further right and down than they, never on top of one.
TEST(ProgramNameTest, EachWindowOpensOffsetFromTheOpenOnes) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    const std::pair<std::vector<std::string>, std::string> starts[] = {
        {{STEPRIG_PATH}, "Steprig"},
        {{STEPRIG_PATH, "--rig", "Bench B"}, "Bench B"},
        {{STEPRIG_PATH}, "Steprig"},
    };
    ChildProcess programs[3];
    std::vector<PixelPoint> at;
    for (size_t i = 0; i < 3; ++i) {
        ASSERT_TRUE(
            programs[i].Start(starts[i].first, s.Environment(), s.WorkFolder(), s.NewOutputPath()));
        // The second window of a rig also shows the message that it does
        // not record; the window is the one of the template's size.
        std::vector<WindowId> windows;
        for (int tries = 0; tries < 150; ++tries) {
            windows = s.Desktop().Windows(programs[i].Pid(), starts[i].second);
            const auto main = std::find_if(windows.begin(), windows.end(), [&](WindowId w) {
                return s.Desktop().Size(w).width == s.WindowSize().width;
            });
            if (main != windows.end()) {
                at.push_back(s.Desktop().Position(*main));
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        ASSERT_EQ(at.size(), i + 1) << "no window of " << starts[i].second;
    }
    EXPECT_GT(at[1].x, at[0].x);
    EXPECT_GT(at[1].y, at[0].y);
    EXPECT_GT(at[2].x, at[1].x);
    EXPECT_GT(at[2].y, at[1].y);
    for (ChildProcess& p : programs)
        p.Stop(SIGKILL, kExitTimeoutMs);
}

TEST(ProgramNameTest, ABadRigNameIsRefusedAndNothingIsMade) {
    ProgramSession s;
    std::string error;
    ASSERT_TRUE(s.Start({"--quiet"}, error)) << error;
    const std::string before = s.SettingsText();
    ChildProcess p;
    const std::string out = s.NewOutputPath();
    ASSERT_TRUE(
        p.Start({STEPRIG_PATH, "--rig", "../escape"}, s.Environment(), s.WorkFolder(), out, out));
    // The message box, captioned with the executable's name, and no window.
    const std::vector<WindowId> boxes =
        s.Desktop().WaitWindows(p.Pid(), "Steprig", 1, kWindowTimeoutMs);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(s.Desktop().Size(boxes[0]).width, s.WindowSize().width);
    ASSERT_TRUE(s.Desktop().Key(boxes[0], "Return"));
    EXPECT_EQ(p.Wait(kExitTimeoutMs), 1);
    EXPECT_NE(ReadFile(out).find("rig name \"../escape\""), std::string::npos) << ReadFile(out);
    EXPECT_EQ(s.SettingsText(), before);
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(StoreFolder(s)))
        files.push_back(entry.path().filename().string());
    EXPECT_EQ(files, std::vector<std::string>{"Steprig.conf"});
    EXPECT_FALSE(fs::exists(s.StateFolder() + "/escape"));
}

} // namespace
} // namespace steprig::e2e
