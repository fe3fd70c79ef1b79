// A command line sent to a running Steprig and read back there, and the
// rules a served request meets: what is taken while the owner is busy or a
// request runs already, what stop and quit answer, where relative files lie.

#include "script/ServedRequest.h"
#include "script/FilePlace.h"
#include "script/MoveProgress.h"
#include "script/Request.h"
#include "control/Commands.h"
#include "control/Wire.h"

#include "TempFolder.h"

#include "Words.h"

#include <gtest/gtest.h>

#include <sstream>

namespace steprig {
namespace {

// Every command line the client sends reads back there as the same request,
// and passes the endpoint's own check of words.
TEST(ServedRequest, ACommandLineReadsBackTheSame) {
    const char* const lines[] = {
        "status",
        "--json status",
        "move 1 500 --json",
        "--speed 7 move --to --units 3 12.5",
        "move --units 2 -0.1",
        "move 4 -2147483648",
        "--accept-positions --port 3 --config other.txt home",
        "set 1 -2 3 -4",
        "save -- -odd.txt",
        "read pos.txt",
        "stop",
        "quit",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Invocation sent;
        std::string error;
        ASSERT_TRUE(ParseArguments(Words(line), &sent, &error)) << error;
        const ControlRequest request = RequestFor(sent, "/work");
        EXPECT_TRUE(CheckCommand(request.command, request.args, error)) << error;
        EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kDone);
        Invocation read;
        ASSERT_TRUE(ReadRequest(request, &read, &error)) << error;
        const Options &a = sent.options, &b = read.options;
        EXPECT_EQ(a.portIndex, b.portIndex);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.config, b.config);
        EXPECT_EQ(a.json, b.json);
        EXPECT_EQ(a.acceptPositions, b.acceptPositions);
        const Command &c = sent.command, &d = read.command;
        EXPECT_EQ(c.verb, d.verb);
        EXPECT_EQ(c.actuator, d.actuator);
        EXPECT_EQ(c.target, d.target);
        EXPECT_EQ(c.units, d.units);
        EXPECT_EQ(c.steps, d.steps);
        EXPECT_EQ(c.amountUnits, d.amountUnits);
        EXPECT_EQ(c.file, d.file);
        for (int k = 0; k < kActuators; ++k)
            EXPECT_EQ(c.targets[k], d.targets[k]);
    }
}

TEST(ServedRequest, FilesLieInTheScriptsFolder) {
    struct Case {
        const char *folder, *file, *path;
    };
    const Case cases[] = {
        {"/home/ana/scan", "pos.txt", "/home/ana/scan/pos.txt"},
        {"/home/ana/scan/", "sub/pos.txt", "/home/ana/scan/sub/pos.txt"},
        {"/home/ana", "/tmp/pos.txt", "/tmp/pos.txt"},
        {"C:\\lab", "pos.txt", "C:\\lab/pos.txt"},
        {"C:\\lab\\", "D:/x.txt", "D:/x.txt"},
        {"", "pos.txt", "pos.txt"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileInFolder(c.folder, c.file), c.path) << c.folder << " " << c.file;
}

// An owner that records what reaches it.
class FakeOwner : public IServeOwner {
public:
    bool busy = false;
    bool moving = false;
    std::vector<Verb> executed;
    std::vector<std::string> folders;
    int stops = 0;
    int quits = 0;
    std::size_t lastLines = 0;

    bool Busy() const override { return busy; }
    bool StopMove() override {
        ++stops;
        return moving;
    }
    CommandResult Quit() override {
        ++quits;
        return {};
    }
    CommandResult Execute(const Command& cmd, const Options&, const std::string& folder) override {
        executed.push_back(cmd.verb);
        folders.push_back(folder);
        lastLines = cmd.lines.size();
        return {0, "out\n", cmd.verb == Verb::Move ? "a line\nanother\n" : ""};
    }
};

ControlRequest Request(const std::string& command, std::vector<std::string> args = {},
                       const std::string& folder = "/work") {
    ControlRequest r;
    r.folder = folder;
    r.command = command;
    r.args = std::move(args);
    return r;
}

TEST(ServedRequest, BusyOwnersAndNestedRequestsTakeOnlyStatusAndStop) {
    struct Case {
        const char* name;
        bool busy, nested;
    };
    const Case cases[] = {{"busy", true, false}, {"nested", false, true}, {"both", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeOwner owner;
        owner.busy = c.busy;
        owner.moving = true;
        const ServeContext context{c.nested};
        for (const auto& [command, args] :
             std::vector<std::pair<std::string, std::vector<std::string>>>{
                 {"move", {"1", "5"}}, {"home", {}}, {"save", {"p.txt"}}, {"quit", {}}}) {
            const ControlAnswer a = ServeRequest(Request(command, args), context, owner);
            EXPECT_EQ(a.exitCode, kExitBusy) << command;
            EXPECT_EQ(a.err, "steprig-cmd: Steprig is busy.\n") << command;
        }
        EXPECT_TRUE(owner.executed.empty());
        EXPECT_EQ(owner.quits, 0);
        EXPECT_EQ(ServeRequest(Request("status"), context, owner).exitCode, 0);
        EXPECT_EQ(ServeRequest(Request("stop"), context, owner).exitCode, 0);
        EXPECT_EQ(owner.executed, std::vector<Verb>{Verb::Status});
        EXPECT_EQ(owner.stops, 1);
    }
}

TEST(ServedRequest, AnswersCarryTheCommandsOwnTexts) {
    FakeOwner owner;
    const ServeContext free{false};
    const ControlAnswer move = ServeRequest(Request("move", {"1", "5"}), free, owner);
    EXPECT_EQ(move.out, "out\n");
    EXPECT_EQ(move.err, "steprig-cmd: a line\nsteprig-cmd: another\n");
    const ControlAnswer stop = ServeRequest(Request("stop"), free, owner);
    EXPECT_EQ(stop.exitCode, 1);
    EXPECT_EQ(stop.err, "steprig-cmd: nothing moves\n");
    // A number the command line refuses is refused the same way.
    const ControlAnswer bad = ServeRequest(Request("move", {"9", "5"}), free, owner);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.rfind("steprig-cmd: actuator \"9\"", 0), 0u) << bad.err;
    EXPECT_NE(bad.err.find("Try 'steprig-cmd --help'."), std::string::npos);
    EXPECT_EQ(ServeRequest(Request("quit"), free, owner).exitCode, 0);
    EXPECT_EQ(owner.quits, 1);
    EXPECT_EQ(owner.executed, std::vector<Verb>{Verb::Move});
}

TEST(ServedRequest, ASequenceIsReadFromTheScriptsFolderAndNamedAsGiven) {
    test::TempFolder folder;
    test::WriteBytes(folder.Root() + "/seq.txt", "move 1 5\nwait 0\n");
    test::WriteBytes(folder.Root() + "/bad.txt", "move 1 5\nlaunch\n");
    FakeOwner owner;
    const ServeContext free{false};
    EXPECT_EQ(ServeRequest(Request("run", {"seq.txt"}, folder.Root()), free, owner).exitCode, 0);
    EXPECT_EQ(owner.lastLines, 2u);
    EXPECT_EQ(owner.folders, std::vector<std::string>{folder.Root()});
    const ControlAnswer bad = ServeRequest(Request("run", {"bad.txt"}, folder.Root()), free, owner);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err.rfind("bad.txt:2: ", 0), 0u) << bad.err;
    const ControlAnswer missing =
        ServeRequest(Request("run", {"none.txt"}, folder.Root()), free, owner);
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_EQ(missing.err.rfind("none.txt: cannot be read", 0), 0u) << missing.err;
    EXPECT_EQ(owner.executed.size(), 1u);
}

// The counters hold a move's end from its start; what a status shows during
// the move is where the chunks have got to.
TEST(MoveProgressTest, ShowsThePositionsReachedOnlyWhileMoving) {
    CActuatorTable table{};
    table.SetDefaults();
    int start[kActuators] = {10, 20, 30, 40};
    MoveProgress progress;
    progress.Begin(start);
    table.m_nPos[0] = 10;
    table.m_nPos[1] = 1020; // the move's end
    progress.Progress(1, 120);
    const CActuatorTable during = progress.Shown(table);
    EXPECT_EQ(during.m_nPos[0], 10);
    EXPECT_EQ(during.m_nPos[1], 120);
    EXPECT_EQ(during.m_nPos[2], 30);
    progress.End();
    EXPECT_EQ(progress.Shown(table).m_nPos[1], 1020);
}

} // namespace
} // namespace steprig
