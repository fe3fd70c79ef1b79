// The program's name comes from its executable, not from the command that
// started it: through a link named otherwise (as a menu entry or a packaged
// command may spell it) the captions, the settings file and the state folder
// stay "Steprig"; a renamed copy, a second rig, has a state folder of its own.
// "--rig NAME" runs it as the program NAME.

#include "ProgramFlow.h"
#include "ProgramSession.h"
#include "SimLog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace steprig::e2e {
namespace {

namespace fs = std::filesystem;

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

    for (const std::string& path : {std::string(STEPRIG_PATH), copy}) {
        Program program(s);
        ASSERT_TRUE(program.Start(path)) << program.Output();
        ASSERT_TRUE(s.Desktop().Key(program.MainWindow(), "Escape"));
        EXPECT_EQ(program.Wait(kExitTimeoutMs), 0) << program.Output();
    }
    EXPECT_TRUE(fs::exists(state / "Steprig" / "positions.lock"));
    EXPECT_TRUE(fs::exists(state / "Rig2" / "positions.lock"));
}

constexpr int kWindowTimeoutMs = 15000;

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
