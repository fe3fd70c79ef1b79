// Named positions, sample limits and estimates through steprig-cmd against
// steprig-sim, and the window's GO within sample limits.

#include "CmdSession.h"
#include "HexBytes.h"
#include "SimLog.h"
#include "WindowRig.h"
#include "files/DurableFiles.h"
#include "fw/WinApp.h"
#include "res/Resource.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace steprig::e2e {
namespace {

constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;20\n"
                           "2.pos:\"Y stage\";-25;25;\"mm\";50000;100;0\n"
                           "3.pos:\"Z stage\";0;100;\"mm\";10000;0;-15\n"
                           "4.pos:\"Turntable\";-180;180;\"deg\";3600;0;0\n";
constexpr int kLineTimeoutMs = 10000;

void WriteStateFile(const std::string& folder, const char* name, const std::string& text) {
    std::filesystem::create_directories(folder);
    WriteFile(folder + "/" + name, text);
}

// A first call makes the rig's state folder, so its homes are certain.
void WriteStateFile(CmdSession& cmd, const char* name, const std::string& text) {
    if (!PathExists(cmd.JournalFolder()))
        cmd.Run({"status"});
    WriteStateFile(cmd.JournalFolder(), name, text);
}

// Picks item `index` of the dialog's list; false while it has none such.
bool SelectEntry(QWidget* box, int index) {
    QComboBox* list = box->findChild<QComboBox*>();
    if (!list || list->count() <= index)
        return false;
    list->setCurrentIndex(index);
    return true;
}

// The bytes one steprig-cmd request sent, status polls folded.
std::string BytesOf(CmdSession& cmd, const std::vector<std::string>& args, CmdResult* r) {
    std::vector<std::string> all = {"--speed", "100"};
    all.insert(all.end(), args.begin(), args.end());
    *r = cmd.Run(all);
    WaitQuiet(cmd.Sim(), kLineTimeoutMs);
    return FoldedHex(cmd.Sim().Received());
}

// A goto sends what a read of a file with the same four numbers sends, and
// a read sends what the window's Read does (CmdSameBytesTest).
TEST(CmdPositionsTest, GotoSendsWhatReadOfTheSameNumbersSends) {
    CmdSession viaRead(kConfig);
    ASSERT_TRUE(viaRead.Start()) << viaRead.Sim().Output();
    WriteFile(viaRead.WorkFile("pos.txt"), "5\n-5\n77\n180\n");
    CmdResult r;
    const std::string read = BytesOf(viaRead, {"read", "pos.txt"}, &r);
    ASSERT_EQ(r.status, 0) << r.err;

    CmdSession viaGoto(kConfig);
    ASSERT_TRUE(viaGoto.Start()) << viaGoto.Sim().Output();
    WriteStateFile(viaGoto, "positions.txt", "sample 3 = 5 -5 77 180\n");
    EXPECT_EQ(BytesOf(viaGoto, {"goto", "sample 3"}, &r), read);
    EXPECT_EQ(r.status, 0) << r.err;
}

// The entry's order decides which actuator goes first: Z (#3) before #1.
TEST(CmdPositionsTest, OrderPerEntry) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteStateFile(cmd, "positions.txt", "up first = 40 0 90 0 order 3124\n");
    CmdResult r;
    const std::string bytes = BytesOf(cmd, {"goto", "up first"}, &r);
    ASSERT_EQ(r.status, 0) << r.err;
    const std::size_t z = bytes.find("C0 ED");
    const std::size_t x = bytes.find("40 6D");
    ASSERT_NE(z, std::string::npos) << bytes;
    EXPECT_LT(z, x) << bytes;
}

// Mark, list, unmark; each rig its own list; the failures exit 1 with
// nothing sent and the list unchanged.
TEST(CmdPositionsTest, TwoRigsKeepTheirOwnLists) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    cmd.MapRig("other", cmd.Sim().Link());
    ASSERT_EQ(cmd.Run({"move", "2", "300"}).status, 0);
    CmdResult r = cmd.Run({"mark", "load"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(cmd.Run({"positions"}).out, "load = 0 400 0 0\n");
    EXPECT_EQ(cmd.Run({"--rig", "other", "positions"}).out, "");
    ASSERT_EQ(cmd.Run({"--rig", "other", "mark", "load", "2134"}).status, 0);
    EXPECT_EQ(cmd.Run({"--rig", "other", "positions"}).out, "load = 0 100 0 0 order 2134\n");

    const std::string before = FoldedHex(cmd.Sim().Received());
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"goto", "nowhere"}, {"mark", "load"}, {"unmark", "nowhere"}}) {
        r = cmd.Run(bad);
        EXPECT_EQ(r.status, 1) << bad[0] << ": " << r.err;
        EXPECT_NE(r.err.find("\""), std::string::npos) << r.err;
    }
    WriteStateFile(cmd, "positions.txt", "load = 0 400 0 0\nbroken line\n");
    r = cmd.Run({"goto", "load"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("positions.txt:2: no \"=\" after the name"), std::string::npos) << r.err;
    EXPECT_EQ(FoldedHex(cmd.Sim().Received()), before);

    WriteStateFile(cmd, "positions.txt", "load = 0 400 0 0\n");
    EXPECT_EQ(cmd.Run({"unmark", "load"}).status, 0);
    EXPECT_EQ(cmd.Run({"positions"}).out, "");
    EXPECT_EQ(cmd.Run({"--rig", "other", "positions"}).out, "load = 0 100 0 0 order 2134\n");
}

TEST(CmdPositionsTest, ImportChecksTheWholeFileFirst) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteFile(cmd.WorkFile("good.txt"), "a = 1 2 3 4\nb = 5 6 7 8 order 4321\n");
    WriteFile(cmd.WorkFile("bad.txt"), "c = 1 2 3 4\nc = 1 2 3 4\n");
    ASSERT_EQ(cmd.Run({"positions", "import", "good.txt"}).status, 0);
    const CmdResult r = cmd.Run({"positions", "import", "bad.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.txt:2: \"c\" is there already"), std::string::npos) << r.err;
    ASSERT_EQ(cmd.Run({"positions", "export", "out.txt"}).status, 0);
    EXPECT_EQ(cmd.Run({"positions"}).out, "a = 1 2 3 4\nb = 5 6 7 8 order 4321\n");
    EXPECT_TRUE(PathExists(cmd.WorkFile("out.txt")));
}

// Beyond the sample limits every request is refused with nothing sent, as
// beyond the table's; --clamp cuts to them; clearing them lets it go.
TEST(CmdLimitsTest, RefusedBeyondThemClampedWithClamp) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    ASSERT_EQ(cmd.Run({"limits", "1", "-1", "0.2", "--units"}).status, 0);
    EXPECT_EQ(cmd.Run({"limits"}).out.substr(0, 19), "1\t-1000\t200\tsample\n");
    WriteStateFile(cmd, "positions.txt", "far = 9000 0 0 0\n");
    const std::string before = FoldedHex(cmd.Sim().Received());
    for (const std::vector<std::string>& beyond : {std::vector<std::string>{"move", "1", "5000"},
                                                   {"move", "--to", "--units", "1", "-1.5"},
                                                   {"set", "201", "0", "0", "0"},
                                                   {"goto", "far"}}) {
        const CmdResult r = cmd.Run(beyond);
        EXPECT_EQ(r.status, 1) << beyond[0];
        EXPECT_NE(r.err.find("sample limit"), std::string::npos) << r.err;
    }
    EXPECT_EQ(FoldedHex(cmd.Sim().Received()), before);
    CmdResult r = cmd.Run({"--json", "move", "--clamp", "1", "5000"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("\"steps\":200"), std::string::npos) << r.out;
    EXPECT_EQ(cmd.Run({"limits", "1", "-30000", "0"}).status, 1);
    EXPECT_EQ(cmd.Run({"limits", "1", "--clear"}).status, 0);
    EXPECT_EQ(cmd.Run({"move", "1", "100"}).status, 0);
}

// The estimate sends nothing and runs the rule: a move cut by the limits
// takes the time of the cut move.
TEST(CmdEstimateTest, SendsNothingAndFollowsTheLimits) {
    CmdSession cmd(kConfig);
    ASSERT_TRUE(cmd.Start()) << cmd.Sim().Output();
    WriteFile(cmd.WorkFile("seq.txt"), "move 2 1000\nwait 1.5\nmove 2 -1000\n");
    const auto seconds = [&](const std::vector<std::string>& args) {
        std::vector<std::string> all = {"--json", "--estimate", "--speed", "50"};
        all.insert(all.end(), args.begin(), args.end());
        const CmdResult r = cmd.Run(all);
        EXPECT_EQ(r.status, 0) << r.err;
        return std::stod(r.out.substr(r.out.find(':') + 1));
    };
    const double move = seconds({"move", "2", "1000"});
    EXPECT_NEAR(move, 4.0, 0.05);
    EXPECT_NEAR(seconds({"run", "seq.txt"}), 2 * move + 1.5, 0.01);
    EXPECT_DOUBLE_EQ(seconds({"move", "--clamp", "2", "999999"}),
                     seconds({"move", "--to", "2", "25000"}));
    EXPECT_EQ(cmd.Run({"--estimate", "move", "2", "999999"}).status, 1);
    EXPECT_TRUE(cmd.Sim().Received().empty());
}

// The window's "Positions..." Go asks naming the entry and then sends what
// a read of the same numbers sends.
TEST(WindowPositionsTest, GoSendsWhatReadOfTheSameNumbersSends) {
    CmdSession viaRead(kConfig);
    ASSERT_TRUE(viaRead.Start()) << viaRead.Sim().Output();
    WriteFile(viaRead.WorkFile("pos.txt"), "5\n-5\n77\n180\n");
    CmdResult r;
    const std::string read = BytesOf(viaRead, {"read", "pos.txt"}, &r);
    ASSERT_EQ(r.status, 0) << r.err;

    WindowRig rig;
    WriteFile("config.txt", kConfig);
    WriteStateFile(StateFolder(ProgramName()), "positions.txt",
                   "other = 1 1 1 1\nsample 3 = 5 -5 77 180\n");
    rig.m_bAnswerYes = true;
    ASSERT_TRUE(rig.Start({}));
    rig.Click(IDC_CONNECT);
    rig.SetMove(0, 0, 100);
    rig.m_questions.clear();
    // The operator picks the second entry and leaves "Go" chosen.
    bool chosen = false;
    QTimer operatorSteps;
    operatorSteps.setInterval(10);
    QObject::connect(&operatorSteps, &QTimer::timeout, [&] {
        QWidget* box = QApplication::activeModalWidget();
        if (!box || box->windowTitle() != "Positions" || chosen)
            return;
        if (!SelectEntry(box, 1))
            return;
        chosen = true;
        for (QAbstractButton* b : box->findChildren<QAbstractButton*>())
            if (b->text() == "OK")
                b->click();
    });
    operatorSteps.start();
    rig.Dlg().OnSysCommand(IDM_POSITIONS);
    operatorSteps.stop();
    ASSERT_TRUE(chosen);
    rig.Click(IDC_CONNECT);
    ASSERT_EQ(rig.m_questions.size(), 1u);
    EXPECT_EQ(rig.m_questions[0], "Go to \"sample 3\"?\nSet positions to 5,-5,77,180 ?");
    WaitQuiet(rig.Sim(), kLineTimeoutMs);
    EXPECT_EQ(FoldedHex(rig.Sim().Received()), read);
}

// The window's GO clamps to the sample limits as it clamps to the table's.
TEST(WindowLimitsTest, GoClampsToTheSampleLimits) {
    WindowRig rig;
    WriteStateFile(StateFolder(ProgramName()), "limits.txt", "1 -100 300\n");
    // The folder was made before the window: its homes are taken.
    rig.m_bAnswerYes = true;
    ASSERT_TRUE(rig.Start({}));
    rig.Click(IDC_CONNECT);
    rig.SetMove(0, 5000, 100);
    rig.Click(IDC_GO);
    EXPECT_EQ(rig.Dlg().m_nPos[0], 300);
    rig.SetMove(0, -5000, 100);
    rig.Click(IDC_GO);
    EXPECT_EQ(rig.Dlg().m_nPos[0], -100);
    rig.Click(IDC_CONNECT);
    EXPECT_TRUE(rig.m_messages.empty());
}

} // namespace
} // namespace steprig::e2e
