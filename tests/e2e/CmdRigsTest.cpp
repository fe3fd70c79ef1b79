// Two rigs on one PC, each steprig-cmd against a steprig-sim of its own:
// moves at once on both, each recorded in its own journal; two servers each
// serving their own rig's scripts, one stopped by "--rig B stop" and one
// killed mid-move while the other's move and record go on untouched; "rigs"
// telling them apart before and after; a bad rig name refused with nothing
// made.

#include "ChildProcess.h"
#include "CmdSession.h"
#include "SimLog.h"
#include "journal/JournalRecord.h"
#include "journal/PositionJournal.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace steprig::e2e {
namespace {

namespace fs = std::filesystem;

constexpr char kConfig[] = "1.pos:\"X stage\";-25;25;\"mm\";50000;0;0\n";
constexpr char kConnect[] = "40 52 C0 D2";
constexpr int kStartTimeoutMs = 15000;
constexpr int kCallTimeoutMs = 60000;
constexpr int kQuietTimeoutMs = 30000;

// One steprig-cmd running beside the test, with output files of its own so
// that several run at once.
class Background {
public:
    Background(CmdSession& s, std::string name) : m_s(s), m_name(std::move(name)) {}
    bool Start(const std::vector<std::string>& args, const EnvChanges& extra = {}) {
        std::vector<std::string> argv = {STEPRIG_CMD_PATH};
        argv.insert(argv.end(), args.begin(), args.end());
        EnvChanges env = m_s.Environment();
        for (const auto& [k, v] : extra)
            env[k] = v;
        return m_p.Start(argv, env, m_s.WorkFile(""), m_s.WorkFile(m_name + ".out"),
                         m_s.WorkFile(m_name + ".err"));
    }
    CmdResult Finish(int timeoutMs = kCallTimeoutMs) {
        CmdResult r;
        r.status = m_p.Wait(timeoutMs);
        r.out = ReadFile(m_s.WorkFile(m_name + ".out"));
        r.err = ReadFile(m_s.WorkFile(m_name + ".err"));
        return r;
    }
    test::ChildProcess& Process() { return m_p; }

private:
    CmdSession& m_s;
    std::string m_name;
    test::ChildProcess m_p;
};

// "steprig-cmd --rig RIG serve", started and waited for until it serves and
// has connected to its simulator.
bool StartServe(CmdSession& s, Background& server, const std::string& rig, SimSession& sim) {
    if (!server.Start({"--rig", rig, "serve"}))
        return false;
    const std::string socket = s.Environment().at("XDG_RUNTIME_DIR") + "/" + rig + "/control";
    const double end = NowMs() + kStartTimeoutMs;
    struct stat st {};
    while (stat(socket.c_str(), &st) != 0 || FoldedHex(sim.Received()).find(kConnect) != 0) {
        if (NowMs() > end || !server.Process().Running())
            return false;
        SleepMs(20);
    }
    return true;
}

int StepsOf(const SimSession& sim) {
    return StepsSent(sim.Received()).steps[0];
}

// Waits until `sim` has received at least `steps` steps on actuator 1.
bool WaitSteps(const SimSession& sim, int steps) {
    const double end = NowMs() + kStartTimeoutMs;
    while (std::abs(StepsOf(sim)) < steps) {
        if (NowMs() > end)
            return false;
        SleepMs(20);
    }
    return true;
}

JournalRead JournalOf(const CmdSession& s, const std::string& rig) {
    return ReadJournal(ReadFile(s.JournalFolder(rig) + "/" + PositionJournal::kJournalName));
}

// The object of rig `rig` in the JSON array "rigs --json" printed.
std::string RigObject(const std::string& json, const std::string& rig) {
    const std::size_t at = json.find("{\"rig\":\"" + rig + "\"");
    if (at == std::string::npos)
        return "";
    return json.substr(at, json.find('}', at) - at + 1);
}

bool Has(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

std::set<std::string> Entries(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        names.insert(entry.path().string());
    return names;
}

class CmdRigsTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(s.Start()) << s.Sim().Output();
        ASSERT_TRUE(simB.Start(s.Folder().Folder("simB"), {"--quiet"})) << simB.Output();
        s.MapRig("B", simB.Link());
    }
    CmdSession s{kConfig};
    SimSession simB;
};

// A server that gave up keeps serving, idle: "rigs" says the chunk it left
// is in doubt, never that it moves.
TEST(CmdRigsIdleTest, AServerThatGaveUpIsNotMoving) {
    CmdSession s(kConfig);
    ASSERT_TRUE(s.Start({"--hangup-after", "14"})) << s.Sim().Output();
    Background serve(s, "serve");
    ASSERT_TRUE(StartServe(s, serve, "Steprig", s.Sim())) << serve.Finish(0).err;
    const CmdResult moved = s.Run({"move", "1", "300"});
    EXPECT_EQ(moved.status, 2) << moved.err;

    const std::string listed = RigObject(s.Run({"--json", "rigs"}).out, "Steprig");
    EXPECT_TRUE(Has(listed, "\"server\":\"serve\"")) << listed;
    EXPECT_TRUE(Has(listed, "\"certain\":false,\"moving\":false")) << listed;
    EXPECT_TRUE(Has(listed, "\"doubt\":\"in doubt: Actuator #1 was moving: it stands between 0 "
                            "and 100.\""))
        << listed;
    const CmdResult lines = s.Run({"rigs"});
    EXPECT_FALSE(Has(lines.out, "is moving")) << lines.out;
    EXPECT_TRUE(Has(lines.out, "\tin doubt: ")) << lines.out;
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(serve.Process().Wait(kStartTimeoutMs), 0);
}

TEST_F(CmdRigsTest, TwoRigsMoveAtOnceEachIntoItsOwnJournal) {
    // Other programs' settings and state folders beside the rigs' are not
    // rigs.
    WriteFile(s.Folder().Path("config/Local AppWizard-Generated Applications/Other.conf"),
              "[General]\nx=1\n");
    WriteFile(s.Folder().Path("state/otherapp/history"), "x\n");

    // Before: both known by their settings alone; nothing serves, no journal.
    const CmdResult before = s.Run({"--json", "rigs"});
    ASSERT_EQ(before.status, 0) << before.err;
    EXPECT_EQ(before.out.find("Other"), std::string::npos) << before.out;
    EXPECT_EQ(before.out.find("otherapp"), std::string::npos) << before.out;
    const std::string a0 = RigObject(before.out, "Steprig"), b0 = RigObject(before.out, "B");
    EXPECT_TRUE(Has(a0, "\"server\":\"nobody\",\"port\":1,\"device\":\"" + s.Sim().Link() +
                            "\",\"positions\":null"))
        << before.out;
    EXPECT_TRUE(Has(b0, "\"device\":\"" + simB.Link() + "\",\"positions\":null")) << before.out;
    EXPECT_LT(before.out.find("{\"rig\":\"B\""), before.out.find("{\"rig\":\"Steprig\""))
        << "sorted by name";

    // B by the variable, the default rig by no option at all.
    Background a(s, "a"), b(s, "b");
    ASSERT_TRUE(a.Start({"move", "1", "2000"}));
    ASSERT_TRUE(b.Start({"move", "1", "-1500"}, {{"STEPRIG_RIG", "B"}}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 200));
    ASSERT_TRUE(WaitSteps(simB, 200));
    EXPECT_TRUE(a.Process().Running() && b.Process().Running())
        << "the moves ran one after another";
    const CmdResult ra = a.Finish(), rb = b.Finish();
    EXPECT_EQ(ra.status, 0) << ra.err;
    EXPECT_EQ(rb.status, 0) << rb.err;

    // Each simulator got its own rig's steps only, and each journal holds
    // where its simulator stands.
    EXPECT_EQ(StepsOf(s.Sim()), 2000);
    EXPECT_EQ(StepsOf(simB), -1500);
    ASSERT_TRUE(WaitForState(s.Sim(), "pos1", "2000", kQuietTimeoutMs));
    ASSERT_TRUE(WaitForState(simB, "pos1", "-1500", kQuietTimeoutMs));
    for (const auto& [rig, pos] : {std::pair<std::string, int>{"Steprig", 2000}, {"B", -1500}}) {
        const JournalRead j = JournalOf(s, rig);
        ASSERT_EQ(j.status, JournalStatus::Ok) << rig << ": " << j.reason;
        EXPECT_EQ(j.state.pos[0], pos) << rig;
        EXPECT_EQ(j.state.axis, -1) << rig;
    }

    const CmdResult after = s.Run({"--json", "rigs"});
    ASSERT_EQ(after.status, 0) << after.err;
    EXPECT_TRUE(Has(RigObject(after.out, "Steprig"), "\"positions\":[2000,0,0,0],\"certain\":true"))
        << after.out;
    EXPECT_TRUE(Has(RigObject(after.out, "B"), "\"positions\":[-1500,0,0,0],\"certain\":true"))
        << after.out;
    const CmdResult lines = s.Run({"rigs"});
    EXPECT_EQ(lines.out, "B\tnobody\tCOM1\t" + simB.Link() + "\t-1500\t0\t0\t0\tcertain\n" +
                             "Steprig\tnobody\tCOM1\t" + s.Sim().Link() +
                             "\t2000\t0\t0\t0\tcertain\n");

    // A bad name, from the option or the variable: exit 1, nothing sent,
    // no file or folder made anywhere.
    const std::set<std::string> files = Entries(s.Environment().at("XDG_CONFIG_HOME"));
    const std::set<std::string> state = Entries(s.Environment().at("XDG_STATE_HOME"));
    const std::set<std::string> runtime = Entries(s.Environment().at("XDG_RUNTIME_DIR"));
    const std::size_t sent = s.Sim().Received().size();
    const CmdResult option = s.Run({"--rig", "../B", "move", "1", "10"});
    EXPECT_EQ(option.status, 1);
    EXPECT_TRUE(Has(option.err, "rig name \"../B\"")) << option.err;
    Background variable(s, "variable");
    ASSERT_TRUE(variable.Start({"serve"}, {{"STEPRIG_RIG", "B/../x"}}));
    const CmdResult refused = variable.Finish();
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(Has(refused.err, "rig name \"B/../x\"")) << refused.err;
    EXPECT_EQ(Entries(s.Environment().at("XDG_CONFIG_HOME")), files);
    EXPECT_EQ(Entries(s.Environment().at("XDG_STATE_HOME")), state);
    EXPECT_EQ(Entries(s.Environment().at("XDG_RUNTIME_DIR")), runtime);
    EXPECT_EQ(s.Sim().Received().size(), sent);
}

TEST_F(CmdRigsTest, EachServerServesItsOwnRigAndStopsOnlyItsOwnMove) {
    Background serveA(s, "serveA"), serveB(s, "serveB");
    ASSERT_TRUE(StartServe(s, serveA, "Steprig", s.Sim())) << serveA.Finish(0).err;
    ASSERT_TRUE(StartServe(s, serveB, "B", simB)) << serveB.Finish(0).err;
    const CmdResult listed = s.Run({"--json", "rigs"});
    EXPECT_TRUE(Has(RigObject(listed.out, "Steprig"), "\"server\":\"serve\"")) << listed.out;
    EXPECT_TRUE(Has(RigObject(listed.out, "B"), "\"server\":\"serve\"")) << listed.out;

    Background a(s, "a"), b(s, "b");
    ASSERT_TRUE(a.Start({"move", "1", "2000"}));
    ASSERT_TRUE(b.Start({"--rig", "B", "move", "1", "2000"}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 200));
    ASSERT_TRUE(WaitSteps(simB, 200));
    const CmdResult stop = s.Run({"--rig", "B", "stop"});
    EXPECT_EQ(stop.status, 0) << stop.err;
    const CmdResult rb = b.Finish(), ra = a.Finish();
    EXPECT_EQ(rb.status, 3) << rb.err;
    EXPECT_EQ(ra.status, 0) << ra.err;
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    ASSERT_TRUE(WaitQuiet(simB, kQuietTimeoutMs));
    EXPECT_EQ(s.Sim().State()["pos1"], "2000");
    const int stoppedAt = std::stoi(simB.State()["pos1"]);
    EXPECT_GT(stoppedAt, 0);
    EXPECT_LT(stoppedAt, 2000);
    const JournalRead j = JournalOf(s, "B");
    ASSERT_EQ(j.status, JournalStatus::Ok) << j.reason;
    EXPECT_EQ(j.state.pos[0], stoppedAt);
    EXPECT_EQ(j.state.axis, -1);

    // quit ends B's server alone.
    EXPECT_EQ(s.Run({"--rig", "B", "quit"}).status, 0);
    EXPECT_EQ(serveB.Process().Wait(kStartTimeoutMs), 0);
    const CmdResult later = s.Run({"--json", "rigs"});
    EXPECT_TRUE(Has(RigObject(later.out, "Steprig"), "\"server\":\"serve\"")) << later.out;
    EXPECT_TRUE(Has(RigObject(later.out, "B"), "\"server\":\"nobody\"")) << later.out;
    const CmdResult noStop = s.Run({"--rig", "B", "stop"});
    EXPECT_EQ(noStop.status, 0);
    EXPECT_TRUE(Has(noStop.err, "no running Steprig (rig \"B\")")) << noStop.err;
    EXPECT_EQ(s.Run({"quit"}).status, 0);
    EXPECT_EQ(serveA.Process().Wait(kStartTimeoutMs), 0);
}

TEST_F(CmdRigsTest, AKillOfOneRigMidMoveLeavesTheOtherAndItsRecord) {
    Background serveA(s, "serveA"), serveB(s, "serveB");
    ASSERT_TRUE(StartServe(s, serveA, "Steprig", s.Sim())) << serveA.Finish(0).err;
    ASSERT_TRUE(StartServe(s, serveB, "B", simB)) << serveB.Finish(0).err;
    Background a(s, "a"), b(s, "b");
    ASSERT_TRUE(a.Start({"move", "1", "3000"}));
    ASSERT_TRUE(b.Start({"--rig", "B", "move", "1", "3000"}));
    ASSERT_TRUE(WaitSteps(s.Sim(), 500));
    ASSERT_TRUE(WaitSteps(simB, 300));
    serveA.Process().Stop(SIGKILL, kStartTimeoutMs);

    // A's client hears its server go; B's move runs to its end.
    EXPECT_EQ(a.Finish().status, 2);
    const CmdResult rb = b.Finish();
    EXPECT_EQ(rb.status, 0) << rb.err;
    ASSERT_TRUE(WaitForState(simB, "pos1", "3000", kQuietTimeoutMs));
    const JournalRead jb = JournalOf(s, "B");
    ASSERT_EQ(jb.status, JournalStatus::Ok) << jb.reason;
    EXPECT_EQ(jb.state.pos[0], 3000);
    EXPECT_EQ(jb.state.axis, -1);

    // A's journal says where its last chunk went; "rigs" and the next
    // start say the same.
    ASSERT_TRUE(WaitQuiet(s.Sim(), kQuietTimeoutMs));
    const int motor = std::stoi(s.Sim().State()["pos1"]);
    const JournalRead ja = JournalOf(s, "Steprig");
    ASSERT_EQ(ja.status, JournalStatus::Ok) << ja.reason;
    const std::string listed = RigObject(s.Run({"--json", "rigs"}).out, "Steprig");
    EXPECT_TRUE(Has(listed, "\"server\":\"nobody\"")) << listed;
    const CmdResult restart = s.Run({"move", "1", "10"});
    if (ja.state.axis >= 0) {
        EXPECT_GE(motor, ja.state.from);
        EXPECT_LE(motor, ja.state.to);
        EXPECT_TRUE(Has(listed, "\"certain\":false")) << listed;
        EXPECT_TRUE(Has(listed, "was moving: it stands between")) << listed;
        EXPECT_EQ(restart.status, 4) << restart.err;
        EXPECT_TRUE(Has(restart.err, "Actuator #1 was moving")) << restart.err;
    } else {
        EXPECT_EQ(ja.state.pos[0], motor);
        EXPECT_TRUE(Has(listed, "\"certain\":true")) << listed;
        EXPECT_EQ(restart.status, 0) << restart.err;
    }
    // B's server and record are as they were.
    EXPECT_EQ(JournalOf(s, "B").state.pos[0], 3000);
    const CmdResult status = s.Run({"--rig", "B", "--json", "status"});
    EXPECT_EQ(status.status, 0) << status.err;
    EXPECT_TRUE(Has(status.out, "\"steps\":3000,")) << status.out;
    EXPECT_EQ(s.Run({"--rig", "B", "quit"}).status, 0);
    EXPECT_EQ(serveB.Process().Wait(kStartTimeoutMs), 0);
}

} // namespace
} // namespace steprig::e2e
