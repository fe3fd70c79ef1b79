// The request and answer formats: what is read, what is refused and why,
// and that an unfinished request is neither run nor refused too early.
#include "control/Wire.h"

#include <gtest/gtest.h>

#include <string>

namespace steprig {
namespace {

const std::string kHead = "steprig-control 1\nfolder /home/ana\n";

ControlRequest Move() {
    return ControlRequest{"/home/ana/scan", {"--json"}, "move", {"2", "-250.5", "--to", "--units"}};
}

TEST(ControlWire, RequestsSurviveTheRoundTrip) {
    const ControlRequest cases[] = {
        Move(),
        {"/", {}, "status", {}},
        {"C:\\Users\\ana", {"--speed", "40"}, "home", {}},
        {"/tmp", {}, "set", {"1", "2", "3", "4"}},
        {"/tmp", {}, "save", {"positions with spaces; and \"quotes\".txt"}},
        {"/tmp", {}, "read", {"\xc3\xa9t\xc3\xa9.txt"}},
        {"/tmp", {}, "stop", {}},
        {"/tmp", {}, "quit", {}},
    };
    for (const ControlRequest& request : cases) {
        const RequestParse parse = ParseRequest(EncodeRequest(request));
        ASSERT_EQ(parse.state, RequestParse::State::kDone) << parse.error;
        EXPECT_EQ(parse.request.folder, request.folder);
        EXPECT_EQ(parse.request.options, request.options);
        EXPECT_EQ(parse.request.command, request.command);
        EXPECT_EQ(parse.request.args, request.args);
    }
}

TEST(ControlWire, EveryUnfinishedPrefixWaitsForMore) {
    const std::string bytes = EncodeRequest(Move());
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(ParseRequest(bytes.substr(0, n)).state, RequestParse::State::kIncomplete)
            << bytes.substr(0, n);
}

TEST(ControlWire, MalformedRequestsAreRefusedWithTheReason) {
    struct Case {
        std::string bytes;
        std::string error;
    };
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n", "line 1: not a Steprig control request"},
        {"GET", "line 1: not a Steprig control request"},
        {"steprig-control x\n", "line 1: not a Steprig control request"},
        {"steprig-control 01\n", "line 1: not a Steprig control request"},
        {"steprig-control 2\n", "line 1: version 2 is not spoken here"},
        {"steprig-control 1\ncommand status\nend\n", "line 2: unexpected field \"command\""},
        {"steprig-control 1\nend\n", "line 2: no folder"},
        {kHead + "end\n", "line 3: no command"},
        {"steprig-control 1\nfolder relative/path\n", "line 2: the folder is not an absolute"},
        {kHead + "command status\noption --json\n", "line 4: unexpected field \"option\""},
        {kHead + "command status\ncommand stop\n", "line 4: unexpected field \"command\""},
        {kHead + "command status\r\n", "line 3: control character"},
        {kHead + "command sta\ttus\n", "line 3: control character"},
        {kHead + std::string("command st\0p\n", 13), "line 3: control character"},
        {kHead + "command \n", "line 3: a field needs a name and a value"},
        {kHead + "commandstatus\n", "line 3: a field needs a name and a value"},
        {kHead + "command launch\nend\n", "unknown command \"launch\""},
        {kHead + "command status\narg 1\nend\n", "status: takes 0 arguments, got 1"},
        {kHead + "command move\narg 1\nend\n", "move: takes 2 arguments, got 1"},
        {kHead + "command move\narg 1\narg 2\narg 3\nend\n", "move: takes 2 arguments, got 3"},
        {kHead + "command move\narg 1\narg 2\narg --fast\nend\n", "move: unknown flag --fast"},
        {kHead + "command move\narg --to\narg 1\narg 2\narg --to\nend\n", "flag --to given twice"},
        {kHead + "command set\narg 1\narg 2\narg 3\nend\n", "set: takes 4 arguments, got 3"},
        {kHead + "command save\nend\n", "save: takes 1 argument, got 0"},
        {kHead + "command home\narg --to\nend\n", "home: unknown flag --to"},
        {kHead + "command stop\nend\nextra", "bytes after the end of the request"},
        {kHead + "command stop\nend\nend\n", "bytes after the end of the request"},
    };
    for (const Case& c : cases) {
        const RequestParse parse = ParseRequest(c.bytes);
        ASSERT_EQ(parse.state, RequestParse::State::kBad) << c.bytes;
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
    }
}

TEST(ControlWire, LengthAndWordCountAreBounded) {
    // A request of exactly the bound is read; one byte more is refused,
    // also while it has not ended yet.
    ControlRequest request{"/", {}, "save", {""}};
    const std::size_t frame = EncodeRequest(request).size();
    request.args[0] = std::string(kMaxRequestBytes - frame, 'a');
    EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kDone);
    request.args[0] += 'a';
    EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kBad);
    const std::string endless = kHead + "command save\narg " + std::string(kMaxRequestBytes, 'a');
    const RequestParse parse = ParseRequest(endless);
    EXPECT_EQ(parse.state, RequestParse::State::kBad);
    EXPECT_NE(parse.error.find("longer than 4096 bytes"), std::string::npos);

    std::string words = kHead;
    for (std::size_t k = 0; k <= kMaxRequestWords; ++k)
        words += "option --json\n";
    EXPECT_EQ(ParseRequest(words).state, RequestParse::State::kBad);
}

TEST(ControlWire, AnswersSurviveTheRoundTripAndCutOnesAreRefused) {
    const ControlAnswer cases[] = {
        {0, "", ""},
        {3, "1 X stage 100\n", "Stopped.\n"},
        {5, "", "Steprig is busy.\n"},
        {0, std::string("end\nexit 4\n\0binary", 18), "err 3\n"},
    };
    for (const ControlAnswer& answer : cases) {
        const std::string bytes = EncodeAnswer(answer);
        ControlAnswer read;
        std::string error;
        ASSERT_TRUE(ParseAnswer(bytes, read, error)) << error;
        EXPECT_EQ(read.exitCode, answer.exitCode);
        EXPECT_EQ(read.out, answer.out);
        EXPECT_EQ(read.err, answer.err);
        for (std::size_t n = 0; n < bytes.size(); ++n)
            EXPECT_FALSE(ParseAnswer(bytes.substr(0, n), read, error)) << n;
        EXPECT_FALSE(ParseAnswer(bytes + "x", read, error));
    }
    ControlAnswer read;
    std::string error;
    EXPECT_FALSE(ParseAnswer("steprig-control 1\nexit 9\nout 0\n\nerr 0\n\nend\n", read, error));
    EXPECT_FALSE(ParseAnswer("steprig-control 1\nexit 0\nout 99\n\nerr 0\n\nend\n", read, error));
    EXPECT_FALSE(ParseAnswer("steprig-control 1\nexit 0\nout 01\nx\nerr 0\n\nend\n", read, error));
    EXPECT_FALSE(ParseAnswer("steprig-control 7\nexit 0\nout 0\n\nerr 0\n\nend\n", read, error));
    EXPECT_NE(error.find("another version"), std::string::npos);
}

} // namespace
} // namespace steprig
