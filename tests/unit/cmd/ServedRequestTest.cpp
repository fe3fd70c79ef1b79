// A command line sent to a running Steprig as a typed request and read back
// there, and the
// rules a served request meets: what is taken while the owner is busy or a
// request runs already, what stop and quit answer, and that the files a
// request names are the client's.

#include "script/ServedRequest.h"
#include "control/Wire.h"
#include "script/MoveProgress.h"
#include "script/Request.h"

#include "TempFolder.h"

#include "Words.h"

#include <gtest/gtest.h>

#include <sstream>

namespace steprig {
namespace {

// Every command line the client sends reads back there as the same request,
// and passes the endpoint's own framing.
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
        "save -- --x.txt",
        "read -- --units",
        "read pos.txt",
        "move --clamp 1 900",
        "set 1 2 3 4 --clamp",
        "read --clamp -- --units",
        "stop",
        "quit",
        "positions",
        "mark -- --odd",
        "mark sample 3124",
        "goto -- -x",
        "unmark a",
        "limits",
        "limits 2 -100 100",
        "limits --units 3 -0.5 2.25",
        "limits 4 --clear",
        "--estimate --speed 20 move 1 500",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Invocation sent;
        std::string error;
        ASSERT_TRUE(ParseArguments(Words(line), &sent, &error)) << error;
        const ControlRequest request = RequestFor(sent, "/work");
        EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kDone);
        Invocation read;
        ASSERT_TRUE(ReadRequest(request, &read, &error)) << error;
        const Options &a = sent.options, &b = read.options;
        EXPECT_EQ(a.portIndex, b.portIndex);
        EXPECT_EQ(a.speed, b.speed);
        EXPECT_EQ(a.config, b.config);
        EXPECT_EQ(a.json, b.json);
        EXPECT_EQ(a.acceptPositions, b.acceptPositions);
        EXPECT_EQ(a.estimate, b.estimate);
        const Command &c = sent.command, &d = read.command;
        EXPECT_EQ(c.verb, d.verb);
        EXPECT_EQ(c.actuator, d.actuator);
        EXPECT_EQ(c.target, d.target);
        EXPECT_EQ(c.units, d.units);
        EXPECT_EQ(c.steps, d.steps);
        EXPECT_EQ(c.amountUnits, d.amountUnits);
        EXPECT_EQ(c.clamp, d.clamp);
        EXPECT_EQ(c.file, d.file);
        EXPECT_EQ(c.name, d.name);
        EXPECT_EQ(c.order, d.order);
        EXPECT_EQ(c.clear, d.clear);
        EXPECT_EQ(c.limitsGiven, d.limitsGiven);
        EXPECT_EQ(c.high, d.high);
        EXPECT_EQ(c.highUnits, d.highUnits);
        for (int k = 0; k < kActuators; ++k)
            EXPECT_EQ(c.targets[k], d.targets[k]);
    }
}

// An owner that records what reaches it.
class FakeOwner : public IServeOwner {
public:
    bool busy = false;
    bool moving = false;
    std::vector<Verb> executed;
    int saved[kActuators] = {1, -2, 3, 4};
    std::vector<std::vector<int>> read;
    int stops = 0;
    int quits = 0;
    std::size_t lastLines = 0;

    bool Busy() const override { return busy; }
    ServedRig Serves() const override { return {0, "/work/config.txt"}; }
    bool StopMove() override {
        ++stops;
        return moving;
    }
    CommandResult Quit() override {
        ++quits;
        return {};
    }
    CommandResult Execute(const Command& cmd, const Options&, IPositionFiles& files) override {
        executed.push_back(cmd.verb);
        lastLines = cmd.lines.size();
        // Each save and read of the command, as the runner would meet them.
        std::vector<const Command*> steps{&cmd};
        for (const SequenceLine& line : cmd.lines)
            steps.push_back(&line.command);
        for (const Command* step : steps) {
            std::string why;
            int targets[kActuators] = {};
            int lines = 0;
            if (step->verb == Verb::Save)
                files.Save(step->file, saved, &why);
            if (step->verb == Verb::Read && files.Read(step->file, targets, &lines, &why))
                read.emplace_back(targets, targets + lines);
        }
        return {0, "out\n", cmd.verb == Verb::Move ? "a line\nanother\n" : ""};
    }
};

// The request the client sends for a command line.
ControlRequest Request(const std::string& line, const std::string& folder = "/work") {
    Invocation inv;
    std::string error;
    EXPECT_TRUE(ParseArguments(Words(line), &inv, &error)) << error;
    return RequestFor(inv, folder);
}

TEST(ServedRequest, ABusyOwnerTakesOnlyStatusAndStop) {
    FakeOwner owner;
    owner.busy = true;
    owner.moving = true;
    const ServeContext context{};
    for (const char* command : {"move 1 5", "home", "save p.txt", "quit"}) {
        const ControlAnswer a = ServeRequest(Request(command), context, owner);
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

TEST(ServedRequest, AnswersCarryTheCommandsOwnTexts) {
    FakeOwner owner;
    const ServeContext free{};
    const ControlAnswer move = ServeRequest(Request("move 1 5"), free, owner);
    EXPECT_EQ(move.out, "out\n");
    EXPECT_EQ(move.err, "steprig-cmd: a line\nsteprig-cmd: another\n");
    // Nothing moving is what a stop asks for: done, and said.
    const ControlAnswer stop = ServeRequest(Request("stop"), free, owner);
    EXPECT_EQ(stop.exitCode, 0);
    EXPECT_EQ(stop.err, "steprig-cmd: nothing moves\n");
    // A number the command line refuses is refused by its parameter's check.
    ControlRequest nine = Request("move 1 5");
    nine.params[0].value = "9";
    const ControlAnswer bad = ServeRequest(nine, free, owner);
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_EQ(bad.err, "steprig-cmd: move: parameter 'actuator': 9 is not 1 ... 4\n");
    EXPECT_EQ(ServeRequest(Request("quit"), free, owner).exitCode, 0);
    EXPECT_EQ(owner.quits, 1);
    EXPECT_EQ(owner.executed, std::vector<Verb>{Verb::Move});
}

// The server opens none of the files a request names: a sequence comes as
// its lines, a read as the positions the client read, a save goes back as
// the file's bytes for the client to write.
TEST(ServedRequest, TheFilesAreTheClientsAndASequenceIsNamedAsGiven) {
    FakeOwner owner;
    const ServeContext free{};
    ControlRequest run = Request("run seq.txt", "/nowhere");
    run.lines = {"move 1 5", "# a note", "read a.txt", "save b.txt", "", "read c.txt"};
    run.positions = {{7, 8}, {1, 2, 3, 4}};
    const ControlAnswer ran = ServeRequest(run, free, owner);
    EXPECT_EQ(ran.exitCode, 0) << ran.err;
    EXPECT_EQ(owner.lastLines, 4u);
    EXPECT_EQ(owner.read, (std::vector<std::vector<int>>{{7, 8}, {1, 2, 3, 4}}));
    EXPECT_EQ(ran.files, std::vector<std::string>{"1\r\n-2\r\n3\r\n4\r\n"});

    ControlRequest bad = Request("run bad.txt");
    bad.lines = {"move 1 5", "launch"};
    const ControlAnswer refused = ServeRequest(bad, free, owner);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_EQ(refused.err.rfind("bad.txt:2: ", 0), 0u) << refused.err;
    bad.lines = {"move 1 5", "move 1\x01"};
    EXPECT_EQ(ServeRequest(bad, free, owner).err.rfind("bad.txt:2: not a line of text", 0), 0u);
    EXPECT_EQ(owner.executed.size(), 1u);
}

// An owner that runs each request on its engine: the request's end comes
// after ServeRequest has returned and the request itself is gone.
class LaterOwner : public FakeOwner {
public:
    void Begin(const Command& cmd, const Options& options, std::shared_ptr<IPositionFiles> files,
               std::function<void(const CommandResult&)> done) override {
        later = [this, cmd, options, files, done] { done(Execute(cmd, options, *files)); };
    }
    std::function<void()> later;
};

TEST(ServedRequest, ARequestThatEndsLaterIsAnsweredThenWithItsFiles) {
    LaterOwner owner;
    std::vector<ControlAnswer> answers;
    {
        ControlRequest run = Request("run seq.txt");
        run.lines = {"read a.txt", "move 1 5", "save b.txt"};
        run.positions = {{7, 8, 9}};
        ServeRequest(run, ServeContext{}, owner,
                     [&](const ControlAnswer& a) { answers.push_back(a); });
    }
    EXPECT_TRUE(answers.empty());
    ASSERT_TRUE(owner.later);
    owner.later();
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_EQ(answers[0].exitCode, 0) << answers[0].err;
    EXPECT_EQ(owner.read, (std::vector<std::vector<int>>{{7, 8, 9}}));
    EXPECT_EQ(answers[0].files, std::vector<std::string>{"1\r\n-2\r\n3\r\n4\r\n"});
    // Status and stop never wait for an end.
    for (const char* now : {"status", "stop"}) {
        answers.clear();
        ServeRequest(Request(now), ServeContext{}, owner,
                     [&](const ControlAnswer& a) { answers.push_back(a); });
        EXPECT_EQ(answers.size(), 1u) << now;
    }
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
    std::vector<std::vector<int>> watched;
    progress.Watch([&](int axis, int from, int to, int position) {
        watched.push_back({axis, from, to, position});
    });
    progress.Progress(1, 120, 1020);
    const CActuatorTable during = progress.Shown(table);
    EXPECT_EQ(during.m_nPos[0], 10);
    EXPECT_EQ(during.m_nPos[1], 120);
    EXPECT_EQ(during.m_nPos[2], 30);
    EXPECT_EQ(watched, (std::vector<std::vector<int>>{{1, 20, 1020, 120}}));
    progress.End();
    EXPECT_EQ(progress.Shown(table).m_nPos[1], 1020);
}

} // namespace
} // namespace steprig
