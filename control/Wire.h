// The control endpoint's wire format, version 3.0 (docs/wire.md is the
// contract). Requests and answers are lines, each "KEY" or "KEY SP VALUE"
// ending in LF. A VALUE is escaped so that any bytes fit on one line:
// backslash "\\", LF "\n", CR "\r", TAB "\t", every other byte below 0x20 and
// 0x7f "\xHH" (lowercase hex); bytes from 0x80 on pass as they are. An
// unknown escape makes the message malformed.
//
// One connection carries any number of requests, one after another: the
// client sends a request, reads its whole answer (through "end") and may send
// the next or close. A request names a method of the table the client and the
// server share (script/Methods) and its typed, named parameters:
//     steprig-control 3.0          major.minor
//     folder /home/ana/scan        the client's working folder: relative
//                                  names in parameters are taken from there
//     method move
//     param actuator 1             zero or more: "param NAME VALUE", NAME of
//     param steps -250             [a-z0-9_], VALUE escaped; their types and
//                                  checks are the method table's, not the
//                                  wire's
//     line move 1 100              zero or more (run): the sequence file's
//                                  lines, read and checked by the client
//     positions 10 20 30 40        one per file read (read, and run's read
//                                  lines in order): the positions the client
//                                  read, as many as the file has lines (0..4)
//     end
// A request longer than 64 KB (a long run) goes in parts: every part but
// the last ends in "more" instead of "end", and each part after the first
// holds only its header and further line and positions keys. The server
// reads all parts before it runs the request; a run's length has no bound.
// An answer:
//     steprig-control 3.0
//     span 1 0 3000                during a move, as an actuator starts: where
//                                  from and to
//     progress 1 400               zero or more: one per chunk done, actuator
//                                  1..4 and the steps it has reached
//     alive                        after ~2 s with nothing else sent
//     server window                who serves: "window" or "serve"
//     busy                         only while the server carries out
//                                  another request
//     exit 0                       the exit code, as steprig-cmd's own
//     out <escaped>                the whole standard output text
//     err <escaped>                the whole error text
//     file <escaped>               one per save carried out, in order: the
//                                  position file's bytes, which the client
//                                  writes to the file its request names
//     end
//
// Versions: a server serves any minor of its major and answers a request of
// another major, in its own version, with exit 1 and both versions named. A
// reader skips keys it does not know, so a later minor may add fields both
// ways. A request's part is at most 64 KB, an answer at most 1 MB.
#pragma once

#include "core/ExitCodes.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace steprig {

constexpr int kWireMajor = 3;
constexpr int kWireMinor = 0;
constexpr std::size_t kMaxRequestBytes = 64 * 1024;
// Bounds what a client buffers from a server that misbehaves.
constexpr std::size_t kMaxAnswerBytes = 1 << 20;

// One named parameter as the wire carries it: its value's text is read by
// the method table, which knows its type.
struct WireParam {
    std::string name;
    std::string value;
    bool operator==(const WireParam& o) const { return name == o.name && value == o.value; }
};

struct ControlRequest {
    std::string folder;
    std::string method;
    std::vector<WireParam> params;
    std::vector<std::string> lines;
    std::vector<std::vector<int>> positions;
};

struct ControlAnswer {
    // "window" or "serve"; empty from a server that does not say.
    std::string server;
    // The server carries out another request as it answers.
    bool busy = false;
    int exitCode = kExitDone;
    std::string out;
    std::string err;
    std::vector<std::string> files;
};

// A value as the wire carries it, and back. Unescape is false on a
// malformed escape.
std::string EscapeValue(std::string_view value);
bool UnescapeValue(std::string_view escaped, std::string& value);

std::string EncodeRequest(const ControlRequest& request);
// The request as the parts it is sent in, each at most kMaxRequestBytes:
// one part when it fits. False when a single line does not fit a part.
bool EncodeRequestParts(const ControlRequest& request, std::vector<std::string>& parts);

struct RequestParse {
    enum class State { kIncomplete, kDone, kBad };
    State state = State::kIncomplete;
    ControlRequest request; // when kDone
    std::size_t used = 0;   // when kDone: the request's bytes, the rest is the next's
    std::string error;      // when kBad: what is wrong, one line
    // When kBad for a request of another major: its framing is not known,
    // so the connection ends after the answer.
    bool otherVersion = false;
    // When kDone: the part ended in "more"; the next part continues it.
    bool more = false;
};

// Reads the first request of the bytes received so far. kIncomplete while a
// well-formed start has not reached its end line; kBad as soon as anything
// is wrong, the length bound included, so a server stops reading at once.
// A continuing part (after one that ended in "more") holds only lines and
// positions, which come in request.lines and request.positions.
RequestParse ParseRequest(std::string_view bytes, bool continuing = false);

// The answer in pieces, as a server streams it: the header, progress lines
// during the request, and the rest with the end line.
std::string AnswerHeader();
std::string ProgressLine(int actuator, int position);
std::string SpanLine(int actuator, int from, int to);
std::string AliveLine();
std::string AnswerTail(const ControlAnswer& answer);
// Header and tail.
std::string EncodeAnswer(const ControlAnswer& answer);

// The answer a malformed request gets, and the one for another major.
ControlAnswer BadRequestAnswer(const std::string& error);

// Reads an answer as it arrives, line by line.
class AnswerReader {
public:
    enum class State { kMore, kDone, kBad };
    struct Event {
        enum class Kind { kProgress, kSpan, kAlive };
        Kind kind = Kind::kAlive;
        int actuator = 0; // 1 ... 4
        int position = 0; // progress: reached; span: to
        int from = 0;     // span
    };

    // Takes more bytes. kBad with Error() when they are not an answer;
    // kDone once the end line is read (bytes after it are left in Rest()).
    State Take(std::string_view bytes);
    // The progress, span and alive lines read since the last call.
    std::vector<Event> TakeEvents();
    const ControlAnswer& Answer() const { return m_answer; }
    const std::string& Error() const { return m_error; }
    std::string Rest() const { return m_buffer.substr(m_pos); }
    // The version the answer's header named, e.g. "3.0".
    const std::string& Version() const { return m_version; }

private:
    State Line(std::string_view line);
    State Fail(const std::string& why);

    std::string m_buffer;
    std::size_t m_pos = 0;
    std::size_t m_total = 0;
    bool m_header = false;
    bool m_exit = false;
    State m_state = State::kMore;
    std::string m_version;
    std::string m_error;
    ControlAnswer m_answer;
    std::vector<Event> m_events;
};

} // namespace steprig
