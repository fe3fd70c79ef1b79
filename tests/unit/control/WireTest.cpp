// The request and answer formats: what any bytes look like on a line, what
// is read, what is refused and why, that an unfinished request is neither
// run nor refused too early, and that versions of one major meet.
#include "control/Wire.h"

#include <gtest/gtest.h>

#include <string>

namespace steprig {
namespace {

const std::string kHead = "steprig-control 3.0\nfolder /home/ana\n";

// Builds a request from its start fields; cases fill lines and positions afterwards when they need
// them.
ControlRequest Request(const std::string& folder, const std::string& method,
                       std::vector<WireParam> params) {
    ControlRequest r;
    r.folder = folder;
    r.method = method;
    r.params = std::move(params);
    return r;
}

TEST(ControlWire, AnyBytesFitOnALineAndReadBack) {
    struct Case {
        std::string value, escaped;
    };
    // Tab, newline and carriage return take letter escapes, a backslash is doubled, other control
    // bytes and 0x7f become a lowercase \x with two hex digits, and bytes from 0x80 up pass
    // unchanged. The NUL case is built with an explicit length of 10 so the string does not stop
    // at the embedded zero.
    const Case cases[] = {
        {"plain name.txt", "plain name.txt"},
        {"tab\there", "tab\\there"},
        {"two\nlines\r\n", "two\\nlines\\r\\n"},
        {"back\\slash", "back\\\\slash"},
        {std::string("nul\0bell\a\x7f", 10), "nul\\x00bell\\x07\\x7f"},
        {"\xc3\xa9t\xc3\xa9 \xff", "\xc3\xa9t\xc3\xa9 \xff"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeValue(c.value), c.escaped);
        std::string back;
        // ASSERT rather than EXPECT, since comparing the result is meaningless if unescaping
        // failed.
        ASSERT_TRUE(UnescapeValue(c.escaped, back)) << c.escaped;
        EXPECT_EQ(back, c.value);
    }
    std::string ignored;
    // Each is refused: a backslash that ends the value, an unknown letter, a \x with fewer than
    // two hex digits or a non-hex digit, and an uppercase X.
    for (const char* bad : {"\\", "a\\q", "\\x4", "\\xZZ", "\\x4G", "\\X41"})
        EXPECT_FALSE(UnescapeValue(bad, ignored)) << bad;
}

TEST(ControlWire, RequestsSurviveTheRoundTrip) {
    // The folder holds a tab, and the script lines include an empty one, one with a tab and one
    // beginning with two dashes, all of which must stay apart from the request's own syntax.
    ControlRequest run = Request("/tmp/with\ttab", "run", {{"file", "seq.txt"}});
    run.lines = {"move 1 5", "", "# a comment\twith a tab", "save --x.txt"};
    ControlRequest read = Request("/tmp", "read", {{"file", "p.txt"}});
    // Position sets reach both ends of a 32-bit int and include an empty set and a single value;
    // the minimum is written as -2147483647 - 1 because 2147483648 alone does not fit in int.
    read.positions = {{1, -2, 2147483647, -2147483647 - 1}, {}, {7}};
    // Parameter values carry spaces, quotes, a leading backslash, a leading double dash, a
    // newline, an empty string and a long run of one letter; the folders include the root and an
    // empty one.
    const ControlRequest cases[] = {
        Request("/home/ana/scan", "move",
                {{"json", "true"}, {"actuator", "2"}, {"units", "-250.5"}, {"to", "true"}}),
        Request("/", "status", {}),
        Request("/tmp", "save", {{"file", "positions with spaces; and \"quotes\".txt"}}),
        Request("/tmp", "save", {{"file", "\\p.txt"}}),
        Request("/tmp", "save", {{"file", "--x.txt"}}),
        Request("/tmp", "save", {{"file", std::string(4085, 'n')}}),
        Request("/tmp", "save", {{"file", ""}}),
        Request("/tmp", "read", {{"file", "\xc3\xa9t\xc3\xa9.txt"}}),
        Request("/tmp", "set", {{"targets", "1 -2 3 4"}, {"x_2", "a b\nc"}}),
        Request("", "launch", {}),
        run,
        read,
    };
    for (const ControlRequest& request : cases) {
        const std::string bytes = EncodeRequest(request);
        const RequestParse parse = ParseRequest(bytes);
        ASSERT_EQ(parse.state, RequestParse::State::kDone) << parse.error;
        // A used count equal to the full size shows the parser consumed the whole encoding,
        // neither stopping short nor reading past it.
        EXPECT_EQ(parse.used, bytes.size());
        EXPECT_EQ(parse.request.folder, request.folder);
        EXPECT_EQ(parse.request.method, request.method);
        EXPECT_EQ(parse.request.params, request.params);
        EXPECT_EQ(parse.request.lines, request.lines);
        EXPECT_EQ(parse.request.positions, request.positions);
    }
}

TEST(ControlWire, EveryUnfinishedPrefixWaitsForMoreAndTheNextRequestIsLeft) {
    const std::string bytes =
        EncodeRequest(Request("/a", "move", {{"actuator", "1"}, {"steps", "5"}}));
    // Every proper prefix, the empty one included, must report kIncomplete; kBad here would mean a
    // request is refused only because its bytes arrived in pieces.
    for (std::size_t n = 0; n < bytes.size(); ++n)
        EXPECT_EQ(ParseRequest(bytes.substr(0, n)).state, RequestParse::State::kIncomplete)
            << bytes.substr(0, n);
    // Two requests back to back: the first parse stops at its own end, and its used count is the
    // offset where the second begins.
    const std::string two = bytes + EncodeRequest(Request("/a", "status", {}));
    const RequestParse first = ParseRequest(two);
    ASSERT_EQ(first.state, RequestParse::State::kDone);
    EXPECT_EQ(first.request.method, "move");
    const RequestParse second = ParseRequest(std::string_view(two).substr(first.used));
    ASSERT_EQ(second.state, RequestParse::State::kDone);
    EXPECT_EQ(second.request.method, "status");
}

TEST(ControlWire, MalformedRequestsAreRefusedWithTheReason) {
    struct Case {
        std::string bytes;
        std::string error;
    };
    // Line counts start at 1 on the version line. A CRLF ending is refused because the carriage
    // return is a control character, leading zeros as in 02.0 and 01 are refused, and 2147483648
    // is one past the int range.
    const Case cases[] = {
        {"GET / HTTP/1.1\r\n", "line 1: not a Steprig control request"},
        {"GET", "line 1: not a Steprig control request"},
        {"steprig-control x\n", "line 1: not a Steprig control request"},
        {"steprig-control 02.0\n", "line 1: not a Steprig control request"},
        {"steprig-control 3.\n", "line 1: not a Steprig control request"},
        {"steprig-control 3.0\nend\n", "line 2: no method"},
        {kHead + "method status\nmethod stop\n", "line 4: the method given twice"},
        {kHead + "method status\nparam\n", "line 4: a parameter without a name"},
        {kHead + "method status\nparam  1\n", "line 4: a parameter without a name"},
        {kHead + "method status\nparam Json true\n", "line 4: a parameter without a name"},
        {kHead + "method save\nparam file a\\q\n", "line 4: a malformed escape"},
        {kHead + "folder /b\n", "line 3: the folder given twice"},
        {kHead + "method status\r\n", "line 3: control character"},
        {kHead + "method sta\ttus\n", "line 3: control character"},
        {kHead + std::string("method st\0p\n", 12), "line 3: control character"},
        {kHead + "method st\\qp\n", "line 3: a malformed escape"},
        {kHead + " status\n", "line 3: a line without a key"},
        {kHead + "method read\npositions 1 x\nend\n", "line 4: positions are up to four"},
        {kHead + "method read\npositions 1 2 3 4 5\nend\n", "line 4: positions are up to four"},
        {kHead + "method read\npositions 01\nend\n", "line 4: positions are up to four"},
        {kHead + "method read\npositions 2147483648\nend\n", "line 4: positions are up to"},
    };
    for (const Case& c : cases) {
        const RequestParse parse = ParseRequest(c.bytes);
        ASSERT_EQ(parse.state, RequestParse::State::kBad) << c.bytes;
        // The expected text is matched as a substring, so each entry fixes the line and reason;
        // the last entry checks only a prefix of its message.
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
    }
}

// A request of a later minor with fields this one does not know is read;
// one of another major, the first release's included, is refused by name.
TEST(ControlWire, AnyMinorOfTheMajorIsReadAndOtherMajorsAreNamed) {
    // The later minor's unknown keys, priority and trace, are skipped rather than refused, and the
    // method is still read.
    const RequestParse later =
        ParseRequest("steprig-control 3.7\nfolder /a\npriority high\nmethod status\ntrace\nend\n");
    ASSERT_EQ(later.state, RequestParse::State::kDone) << later.error;
    EXPECT_EQ(later.request.method, "status");
    struct Case {
        const char* bytes;
        const char* error;
    };
    // A bare major such as 1 is reported as 1.0; majors both below and above 3 are refused, and
    // the error names the version this side speaks.
    const Case others[] = {
        {"steprig-control 1\nfolder /\ncommand status\nend\n",
         "version 1.0 is not spoken here (this Steprig speaks 3.0)"},
        {"steprig-control 2.1\nfolder /\ncommand status\nend\n",
         "version 2.1 is not spoken here (this Steprig speaks 3.0)"},
        {"steprig-control 4.1\n", "version 4.1 is not spoken here (this Steprig speaks 3.0)"},
    };
    for (const Case& c : others) {
        const RequestParse parse = ParseRequest(c.bytes);
        ASSERT_EQ(parse.state, RequestParse::State::kBad);
        // otherVersion lets a caller tell a version mismatch apart from plain malformed bytes.
        EXPECT_TRUE(parse.otherVersion);
        EXPECT_NE(parse.error.find(c.error), std::string::npos) << parse.error;
    }
}

TEST(ControlWire, TheLengthIsBounded) {
    // A request of exactly the bound is read; one byte more is refused,
    // also while it has not ended yet.
    ControlRequest request = Request("/", "save", {{"file", ""}});
    // frame is the encoded size with an empty value; since each a takes one byte, adding
    // kMaxRequestBytes - frame of them makes the encoding exactly kMaxRequestBytes long.
    const std::size_t frame = EncodeRequest(request).size();
    request.params[0].value = std::string(kMaxRequestBytes - frame, 'a');
    EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kDone);
    // One more byte puts the encoding at kMaxRequestBytes + 1, which must be refused.
    request.params[0].value += 'a';
    EXPECT_EQ(ParseRequest(EncodeRequest(request)).state, RequestParse::State::kBad);
    // This has neither a final newline nor an end line, so by its shape alone it would be
    // incomplete; it must be refused once it passes the bound rather than left waiting for more.
    const std::string endless =
        kHead + "method save\nparam file " + std::string(kMaxRequestBytes, 'a');
    const RequestParse parse = ParseRequest(endless);
    EXPECT_EQ(parse.state, RequestParse::State::kBad);
    EXPECT_NE(parse.error.find("longer than 65536 bytes"), std::string::npos);
}

// A request past the bound goes in parts, each within it; read part after
// part they give the request back. Only its lines and positions continue.
TEST(ControlWire, ALongRequestGoesInPartsThatReadBackWhole) {
    ControlRequest run = Request("/scan", "run", {{"json", "true"}, {"file", "scan.txt"}});
    // Five thousand short script lines push the encoding past one part, which the size check below
    // requires.
    for (int k = 0; k < 5000; ++k)
        run.lines.push_back("move 1 " + std::to_string(k));
    run.positions = {{1, 2}, {3, 4, 5, 6}};
    std::vector<std::string> parts;
    ASSERT_TRUE(EncodeRequestParts(run, parts));
    ASSERT_GE(parts.size(), 2u);
    ControlRequest whole;
    for (std::size_t k = 0; k < parts.size(); ++k) {
        EXPECT_LE(parts[k].size(), kMaxRequestBytes);
        // The second argument tells the parser this part continues an earlier one, so it must not
        // name a method of its own.
        const RequestParse parse = ParseRequest(parts[k], k > 0);
        ASSERT_EQ(parse.state, RequestParse::State::kDone) << k << ": " << parse.error;
        EXPECT_EQ(parse.used, parts[k].size());
        // more is set on every part but the last, which tells a reader to keep reading.
        EXPECT_EQ(parse.more, k + 1 < parts.size());
        // The first part carries folder, method and params; later parts contribute only their
        // lines and positions, appended in order.
        if (k == 0) {
            whole = parse.request;
            continue;
        }
        const ControlRequest& more = parse.request;
        whole.lines.insert(whole.lines.end(), more.lines.begin(), more.lines.end());
        whole.positions.insert(whole.positions.end(), more.positions.begin(), more.positions.end());
    }
    EXPECT_EQ(whole.folder, run.folder);
    EXPECT_EQ(whole.method, run.method);
    EXPECT_EQ(whole.params, run.params);
    EXPECT_EQ(whole.lines, run.lines);
    EXPECT_EQ(whole.positions, run.positions);
    // One that fits is the one message it always was.
    ControlRequest small = Request("/", "status", {});
    ASSERT_TRUE(EncodeRequestParts(small, parts));
    // A request that fits comes back as a single part equal to EncodeRequest's output.
    EXPECT_EQ(parts, std::vector<std::string>{EncodeRequest(small)});
    // A line that fits no part cannot be sent.
    small.lines = {std::string(kMaxRequestBytes, 'x')};
    // A single line of kMaxRequestBytes cannot fit, since a part also needs its header and framing
    // around the line.
    EXPECT_FALSE(EncodeRequestParts(small, parts));
    // A continuing part names nothing of the start again.
    const RequestParse again = ParseRequest("steprig-control 3.0\nmethod move\nend\n", true);
    EXPECT_EQ(again.state, RequestParse::State::kBad);
    EXPECT_NE(again.error.find("line 2: a continuing part names no method"), std::string::npos)
        << again.error;
}

// Reads an answer fed one byte at a time; the state after the last byte.
AnswerReader::State Feed(AnswerReader& reader, const std::string& bytes) {
    // Starts at kMore so an empty input reports that more is wanted.
    AnswerReader::State state = AnswerReader::State::kMore;
    for (const char c : bytes) {
        state = reader.Take(std::string(1, c));
        // Stops at the first byte that ends or breaks the answer, so bytes after it are never fed.
        if (state != AnswerReader::State::kMore)
            break;
    }
    return state;
}

TEST(ControlWire, AnswersStreamTheirProgressAndReadBackWhole) {
    ControlAnswer answer;
    answer.exitCode = 3;
    // Built with length 18 to keep the NUL; its text mimics end and exit lines, which escaping
    // must keep from ending the answer early.
    answer.out = std::string("end\nexit 4\n\0binary", 18);
    answer.err = "err 3\n";
    // A file of CRLF lines and an empty file check that line endings and empty content survive.
    answer.files = {"1\r\n2\r\n3\r\n4\r\n", ""};
    answer.server = "serve";
    // Span, progress and alive lines sit between header and tail, and the reader records them in
    // the order they arrive while still building the answer.
    const std::string bytes = AnswerHeader() + SpanLine(1, 0, 3000) + ProgressLine(1, 100) +
                              AliveLine() + ProgressLine(1, 200) + AnswerTail(answer);
    AnswerReader reader;
    ASSERT_EQ(Feed(reader, bytes), AnswerReader::State::kDone) << reader.Error();
    EXPECT_EQ(reader.Answer().exitCode, 3);
    EXPECT_EQ(reader.Answer().out, answer.out);
    EXPECT_EQ(reader.Answer().err, answer.err);
    EXPECT_EQ(reader.Answer().files, answer.files);
    EXPECT_EQ(reader.Answer().server, "serve");
    // Four events in order: the span with from 0 and position 3000, progress at 100, alive, then
    // progress at 200.
    const auto events = reader.TakeEvents();
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events[0].kind, AnswerReader::Event::Kind::kSpan);
    EXPECT_EQ(events[0].from, 0);
    EXPECT_EQ(events[0].position, 3000);
    EXPECT_EQ(events[1].kind, AnswerReader::Event::Kind::kProgress);
    EXPECT_EQ(events[1].position, 100);
    EXPECT_EQ(events[2].kind, AnswerReader::Event::Kind::kAlive);
    EXPECT_EQ(events[3].position, 200);

    // Every cut answer wants more; bytes after the end are the next one's.
    for (std::size_t n = 0; n < bytes.size(); ++n) {
        AnswerReader cut;
        // Each fresh reader gets one cut prefix in a single call, including the empty one when n
        // is 0.
        EXPECT_EQ(cut.Take(bytes.substr(0, n)), AnswerReader::State::kMore) << n;
    }
    AnswerReader two;
    // Bytes past the end line are not consumed; Rest hands them back for the next answer.
    EXPECT_EQ(two.Take(bytes + "steprig"), AnswerReader::State::kDone);
    EXPECT_EQ(two.Rest(), "steprig");
}

TEST(ControlWire, ALaterMinorsAnswerIsReadAndOthersAreRefused) {
    AnswerReader later;
    // The later minor's unknown queue and warning lines are skipped, and out is still read.
    EXPECT_EQ(later.Take("steprig-control 3.3\nqueue 4\nexit 0\nout ok\nwarning x\nend\n"),
              AnswerReader::State::kDone);
    EXPECT_EQ(later.Answer().out, "ok");
    // A server that does not say who it is leaves the field empty.
    EXPECT_EQ(later.Answer().server, "");
    struct Case {
        const char* bytes;
        const char* error;
    };
    // Exit 256 is refused as no exit code, the same as an answer with no exit line at all; a
    // progress line with a single number is refused even before the answer ends.
    const Case cases[] = {
        {"steprig-control 1\nexit 0\nout 0\n\nerr 0\n\nend\n", "speaks version 1.0, this one 3.0"},
        {"steprig-control 2.1\nexit 0\nend\n", "speaks version 2.1, this one 3.0"},
        {"HTTP/1.1 200 OK\r\n", "not a Steprig control answer"},
        {"steprig-control 3.0\nexit 256\nend\n", "no exit code"},
        {"steprig-control 3.0\nout x\nend\n", "no exit code"},
        {"steprig-control 3.0\nprogress 1\n", "a bad progress line"},
        {"steprig-control 3.0\nout \\z\n", "malformed escape"},
    };
    for (const Case& c : cases) {
        AnswerReader reader;
        // Each case is refused within one Take call, whether or not it reached an end line.
        EXPECT_EQ(reader.Take(c.bytes), AnswerReader::State::kBad) << c.bytes;
        EXPECT_NE(reader.Error().find(c.error), std::string::npos) << reader.Error();
    }
}

} // namespace
} // namespace steprig
