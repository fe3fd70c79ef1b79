// The wire's method table end to end in one process: every method, sent as
// the client builds it and read by the server's framing, reaches the owner;
// a request the table does not allow is refused with exit 1 naming the
// method or parameter, and nothing runs.

#include "control/Wire.h"
#include "script/Methods.h"
#include "script/Request.h"
#include "script/ServedRequest.h"

#include "Words.h"

#include <gtest/gtest.h>

#include <set>

namespace steprig {
namespace {

// Stands in for the serving process: it reports itself idle and serving port index 0 with
// /work/config.txt, and records every verb that reaches it.
class RecordingOwner : public IServeOwner {
public:
    std::vector<Verb> reached;
    Command command;
    Options options;

    bool Busy() const override { return false; }
    // Port index 0 is COM1; the refusals AnotherPort and AnotherTable and the last test compare
    // requests against this pair.
    ServedRig Serves() const override { return {0, "/work/config.txt"}; }
    // Stop and Quit arrive through their own calls, not Execute, so they record their verb here.
    bool StopMove() override {
        reached.push_back(Verb::Stop);
        return true;
    }
    CommandResult Quit() override {
        reached.push_back(Verb::Quit);
        return {};
    }
    // Keeps the last command and options so the test can compare them with what the client parsed.
    CommandResult Execute(const Command& cmd, const Options& o, IPositionFiles&) override {
        reached.push_back(cmd.verb);
        command = cmd;
        options = o;
        return {};
    }
};

// What the server makes of the bytes the client sends.
ControlRequest OverTheWire(const ControlRequest& request) {
    // Encodes as the client does and parses as the server does; a parse that does not finish flags
    // a failure but the request is still returned.
    const RequestParse parse = ParseRequest(EncodeRequest(request));
    EXPECT_EQ(parse.state, RequestParse::State::kDone) << parse.error;
    return parse.request;
}

// Each line is parsed, turned into a request for folder "/work", sent over the wire and served by
// a fresh owner; exactly one verb must reach the owner and the exit must be kExitDone.
TEST(MethodTable, EveryMethodIsSentByTheClientAndServed) {
    // One command line per method, with every parameter it takes.
    const char* const lines[] = {
        "--json status",
        "stop",
        "--speed 9 --port 1 --config config.txt move --to --clamp 2 -40",
        "--accept-positions move --units 3 1.25",
        "home",
        "set --clamp 1 2 3 4",
        "save -- --odd.txt",
        "read --clamp pos.txt",
        "run seq.txt",
        "define --units 4 0.5",
        "define 1 7",
        "accept",
        "quit",
        "positions",
        "mark load 3124",
        "unmark load",
        "goto load",
        "limits",
        "limits 2 -50 70",
        "limits --units 3 -1.5 2.25",
        "limits --clear 4",
        "--estimate run seq.txt",
    };
    // Method names actually sent; the loop at the end requires each method of the table to appear
    // here, so a method the client never sends fails the test.
    std::set<std::string> sent;
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        Invocation inv;
        std::string error;
        ASSERT_TRUE(ParseArguments(Words(line), &inv, &error)) << error;
        const ControlRequest request = OverTheWire(RequestFor(inv, "/work"));
        sent.insert(request.method);
        RecordingOwner owner;
        const ControlAnswer a = ServeRequest(request, ServeContext{}, owner);
        EXPECT_EQ(a.exitCode, kExitDone) << a.err;
        EXPECT_EQ(owner.reached, std::vector<Verb>{inv.command.verb});
        // Stop and Quit carry no command to the owner, so there are no fields to compare.
        if (inv.command.verb == Verb::Stop || inv.command.verb == Verb::Quit)
            continue;
        // What the server reads is what the client parsed.
        const Command& c = inv.command;
        const Command& got = owner.command;
        EXPECT_EQ(got.actuator, c.actuator);
        EXPECT_EQ(got.steps, c.steps);
        // Exact equality: an amount such as 1.25 must come through the text encoding unchanged.
        EXPECT_EQ(got.amountUnits, c.amountUnits);
        EXPECT_EQ(got.units, c.units);
        EXPECT_EQ(got.target, c.target);
        EXPECT_EQ(got.clamp, c.clamp);
        EXPECT_EQ(got.file, c.file);
        EXPECT_EQ(got.name, c.name);
        EXPECT_EQ(got.order, c.order);
        EXPECT_EQ(got.limitsGiven, c.limitsGiven);
        EXPECT_EQ(got.clear, c.clear);
        EXPECT_EQ(got.high, c.high);
        EXPECT_EQ(got.highUnits, c.highUnits);
        // Port and config are not compared; the line with --port 1 --config config.txt must still
        // be accepted, since it names the rig Serves reports.
        EXPECT_EQ(owner.options.speed, inv.options.speed);
        EXPECT_EQ(owner.options.json, inv.options.json);
        EXPECT_EQ(owner.options.estimate, inv.options.estimate);
    }
    for (const Method& m : Methods())
        EXPECT_EQ(sent.count(m.name), 1u) << m.name << " is never sent";
}

// name becomes the test's name; method and params are sent as they stand, without ParseArguments,
// and err must be part of the answer's error text.
struct Refusal {
    const char* name;
    const char* method;
    std::vector<WireParam> params;
    const char* err;
};

class MethodTableRefusal : public testing::TestWithParam<Refusal> {};

// The request is built by hand, so the server's own checks are what refuse it; it still crosses
// the wire, and must end with kExitBadRequest before the owner is called at all.
TEST_P(MethodTableRefusal, IsExit1NamingWhatIsWrong) {
    ControlRequest request;
    request.folder = "/work";
    request.method = GetParam().method;
    request.params = GetParam().params;
    RecordingOwner owner;
    const ControlAnswer a = ServeRequest(OverTheWire(request), ServeContext{}, owner);
    EXPECT_EQ(a.exitCode, kExitBadRequest);
    EXPECT_NE(a.err.find(GetParam().err), std::string::npos) << a.err;
    EXPECT_TRUE(owner.reached.empty());
}

// The last lambda names each instance after its case; "serve" is refused like any unknown method,
// and port 3 differs from the served index 0, which is COM1.
INSTANTIATE_TEST_SUITE_P(
    Requests, MethodTableRefusal,
    testing::Values(
        Refusal{"UnknownMethod", "launch", {}, "does not know the method 'launch'"},
        Refusal{"ServeIsNoRequest", "serve", {}, "does not know the method 'serve'"},
        Refusal{"Missing", "move", {{"steps", "5"}}, "move needs the parameter 'actuator'"},
        Refusal{"MissingAmount",
                "define",
                {{"actuator", "1"}},
                "define needs the parameter 'steps' or 'units'"},
        Refusal{"BothAmounts",
                "move",
                {{"actuator", "1"}, {"steps", "5"}, {"units", "0.5"}},
                "move takes 'steps' or 'units', not both"},
        Refusal{"Extra", "status", {{"actuator", "1"}}, "status takes no parameter 'actuator'"},
        Refusal{"Twice",
                "save",
                {{"file", "a.txt"}, {"file", "b.txt"}},
                "save: parameter 'file' given twice"},
        Refusal{"WrongTypeInt",
                "move",
                {{"actuator", "one"}, {"steps", "5"}},
                "move: parameter 'actuator' is int, not \"one\""},
        Refusal{"WrongTypeReal",
                "move",
                {{"actuator", "1"}, {"units", "nan"}},
                "move: parameter 'units' is real, not \"nan\""},
        Refusal{"WrongTypeBool", "status", {{"json", "yes"}}, "parameter 'json' is bool"},
        Refusal{"WrongTypeInts", "set", {{"targets", "1 2 x 4"}}, "parameter 'targets' is ints"},
        Refusal{
            "OutOfRange", "home", {{"speed", "0"}}, "home: parameter 'speed': 0 is not 1 ... 100"},
        Refusal{"ThreeTargets", "set", {{"targets", "1 2 3"}}, "parameter 'targets': \"1 2 3\""},
        Refusal{"EmptyFile", "read", {{"file", ""}}, "read: parameter 'file': an empty file name"},
        Refusal{"BadOrder", "mark", {{"name", "load"}, {"order", "1123"}}, "parameter 'order'"},
        Refusal{"LimitsWithoutHigh",
                "limits",
                {{"actuator", "1"}, {"low", "-5"}},
                "limits takes nothing, 'actuator' with 'clear'"},
        Refusal{"LimitsInStepsAndUnits",
                "limits",
                {{"actuator", "1"}, {"low", "-5"}, {"high_units", "2.5"}},
                "limits takes nothing"},
        Refusal{"AnotherPort",
                "status",
                {{"port", "3"}},
                "--port 3 names COM3, but this Steprig holds COM1"},
        Refusal{"AnotherTable",
                "home",
                {{"config", "other.txt"}},
                "other.txt is not the table this Steprig has read: "}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// The server's own port and table, however named, are no other rig's.
TEST(MethodTable, TheServersOwnPortAndTableAreTaken) {
    // Relative names are taken against the request's folder "/work", so all three spellings name
    // the /work/config.txt that Serves reports, and port 1 is index 0; status must then run.
    for (const char* config : {"config.txt", "/work/config.txt", "sub/../config.txt"}) {
        ControlRequest request;
        request.folder = "/work";
        request.method = "status";
        request.params = {{"port", "1"}, {"config", config}};
        RecordingOwner owner;
        const ControlAnswer a = ServeRequest(OverTheWire(request), ServeContext{}, owner);
        EXPECT_EQ(a.exitCode, kExitDone) << config << ": " << a.err;
    }
}

} // namespace
} // namespace steprig
