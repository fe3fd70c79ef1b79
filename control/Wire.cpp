/*
 * Encodes and reads the control protocol's text. Each message begins with a "steprig-control M.N"
 * header, carries one key per line with a value escaped so that it holds no control character, and
 * ends at an "end" line. A request too big for one message is split into parts: each part but the
 * last ends with "more", and only the first names the folder, method and params. ParseRequest
 * reads one message from the front of buffered bytes. AnswerReader takes an answer's bytes as they
 * arrive, queues span, progress and alive lines as events, and fills in the answer until "end".
 */
#include "control/Wire.h"

#include <algorithm>

namespace steprig {
namespace {

const std::string kMagic = "steprig-control";
// Digits a version number or a position may have.
constexpr std::size_t kMaxVersionDigits = 6;
constexpr std::size_t kMaxNumberDigits = 11;

std::string VersionText(int major, int minor) {
    return std::to_string(major) + "." + std::to_string(minor);
}

std::string Header() {
    return kMagic + " " + VersionText(kWireMajor, kWireMinor) + "\n";
}

// A key's line; an empty key continues a line begun by the caller.
void AddLine(std::string& out, const char* key, std::string_view value) {
    // With an empty key the line begins with the space, so "param " plus the name plus AddLine("",
    // value) gives "param NAME VALUE".
    out += key;
    out += ' ';
    out += EscapeValue(value);
    out += '\n';
}

// Only DEL and bytes below space count as control; bytes from 0x80 up do not, so UTF-8 text passes
// through unescaped.
bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// Digits as the encoder writes them: no leading zero, at most maxDigits.
// -1 when they are not.
// Wide enough for ten digits on every platform (long is 32 bits on Windows).
long long ReadCount(std::string_view digits, std::size_t maxDigits) {
    // With maxDigits 6, "12" reads 12, while "", "012" and a seven-digit run are -1; eleven digits
    // at most cannot overflow long long.
    if (digits.empty() || digits.size() > maxDigits || (digits[0] == '0' && digits.size() > 1))
        return -1;
    long long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// A signed int as std::to_string writes it; false when it is not one.
bool ReadInt(std::string_view text, int& value) {
    const bool negative = !text.empty() && text[0] == '-';
    const long long magnitude = ReadCount(text.substr(negative ? 1 : 0), kMaxNumberDigits - 1);
    // Minus zero is refused, and "+5" fails in ReadCount, so only text std::to_string could write
    // is read: "-2147483648" reads, "2147483648" is out of range.
    if (magnitude < 0 || (negative && magnitude == 0))
        return false;
    const long long v = negative ? -magnitude : magnitude;
    if (v < -2147483648LL || v > 2147483647LL)
        return false;
    value = static_cast<int>(v);
    return true;
}

// Space-separated ints; false when a word is not one.
bool ReadInts(std::string_view text, std::vector<int>& values) {
    values.clear();
    while (!text.empty()) {
        const std::size_t space = text.find(' ');
        int v = 0;
        if (!ReadInt(text.substr(0, space), v))
            return false;
        values.push_back(v);
        text = space == std::string_view::npos ? std::string_view() : text.substr(space + 1);
        // A trailing space leaves an empty rest and fails here; a doubled space fails through
        // ReadInt of an empty word. "3 -7" gives {3, -7}, and empty text gives no values and true.
        if (space != std::string_view::npos && text.empty())
            return false;
    }
    return true;
}

struct HeaderRead {
    bool ok = false;
    int major = 0;
    int minor = 0;
};

// "steprig-control M.N"; a bare "M" (the first release's form) reads as M.0.
HeaderRead ReadHeader(std::string_view line) {
    HeaderRead h;
    if (line.size() <= kMagic.size() + 1 || line.compare(0, kMagic.size(), kMagic) != 0 ||
        line[kMagic.size()] != ' ')
        return h;
    const std::string_view version = line.substr(kMagic.size() + 1);
    const std::size_t dot = version.find('.');
    const long long major = ReadCount(version.substr(0, dot), kMaxVersionDigits);
    const long long minor =
        dot == std::string_view::npos ? 0 : ReadCount(version.substr(dot + 1), kMaxVersionDigits);
    if (major < 0 || minor < 0)
        return h;
    h.ok = true;
    h.major = static_cast<int>(major);
    h.minor = static_cast<int>(minor);
    return h;
}

// Whether an unfinished first line may still become a header.
bool CouldBeHeader(std::string_view partial) {
    const std::string start = kMagic + " ";
    const std::size_t n = std::min(partial.size(), start.size());
    // A partial line shorter than the magic and its space is checked only as a prefix, so "step"
    // may still become a header.
    if (partial.compare(0, n, start, 0, n) != 0)
        return false;
    for (std::size_t k = start.size(); k < partial.size(); ++k)
        if ((partial[k] < '0' || partial[k] > '9') && partial[k] != '.')
            return false;
    // The bound is the magic, its space, two six-digit numbers and a dot: 16 + 12 + 1 = 29
    // characters.
    return partial.size() <= start.size() + 2 * kMaxVersionDigits + 1;
}

// A line's key and (unescaped) value; false with the reason.
bool SplitLine(std::string_view line, std::string_view& key, std::string& value, std::string& why) {
    // Control characters in the raw line are refused, so values must carry them escaped; a
    // carriage return from a CR LF ending also fails here.
    for (char c : line)
        if (IsControl(static_cast<unsigned char>(c))) {
            why = "control character in the line";
            return false;
        }
    const std::size_t space = line.find(' ');
    key = line.substr(0, space);
    if (key.empty()) {
        why = "a line without a key";
        return false;
    }
    value.clear();
    if (space != std::string_view::npos && !UnescapeValue(line.substr(space + 1), value)) {
        why = "a malformed escape";
        return false;
    }
    return true;
}

// " NAME" or " NAME SP VALUE" after a param key: the name is lowercase
// letters, digits and "_", the value escaped (checked by SplitLine).
bool ReadParam(std::string_view rest, WireParam& param) {
    // rest is what follows "param" in the raw line: " speed 12" gives name speed and value 12, and
    // " speed" gives an empty value.
    if (rest.empty() || rest[0] != ' ')
        return false;
    rest.remove_prefix(1);
    const std::size_t space = rest.find(' ');
    const std::string_view name = rest.substr(0, space);
    if (name.empty())
        return false;
    for (const char c : name)
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'))
            return false;
    param.name = std::string(name);
    param.value.clear();
    // SplitLine has already refused control characters and bad escapes in this text, and the name
    // holds no backslash.
    return space == std::string_view::npos || UnescapeValue(rest.substr(space + 1), param.value);
}

// Only lowercase hex digits are read, as EscapeValue writes them, so "\x1F" is refused.
int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

std::string EscapeValue(std::string_view value) {
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(value.size());
    // Backslash and the three named controls get short escapes, and other control bytes become \x
    // with two lowercase hex digits (0x01 becomes \x01). The rest is copied, so the output never
    // holds a newline.
    for (const char c : value) {
        const auto b = static_cast<unsigned char>(c);
        switch (c) {
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (IsControl(b)) {
                out += "\\x";
                out += kHex[b >> 4];
                out += kHex[b & 15];
            } else {
                out += c;
            }
        }
    }
    return out;
}

bool UnescapeValue(std::string_view escaped, std::string& value) {
    value.clear();
    for (std::size_t k = 0; k < escaped.size(); ++k) {
        const char c = escaped[k];
        if (c != '\\') {
            value += c;
            continue;
        }
        if (++k == escaped.size())
            return false;
        switch (escaped[k]) {
        case '\\':
            value += '\\';
            break;
        case 'n':
            value += '\n';
            break;
        case 'r':
            value += '\r';
            break;
        case 't':
            value += '\t';
            break;
        case 'x': {
            // Two hex digits must follow the x. In "\x4" the x sits at k = 1, and k + 2 = 3 is
            // past the end, so it fails.
            if (k + 2 >= escaped.size())
                return false;
            const int high = HexDigit(escaped[k + 1]);
            const int low = HexDigit(escaped[k + 2]);
            if (high < 0 || low < 0)
                return false;
            value += static_cast<char>(high * 16 + low);
            k += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

namespace {

std::string RequestStart(const ControlRequest& request) {
    std::string out = Header();
    AddLine(out, "folder", request.folder);
    AddLine(out, "method", request.method);
    for (const WireParam& param : request.params) {
        out += "param ";
        out += param.name;
        AddLine(out, "", param.value);
    }
    return out;
}

// The request's line and positions keys, each a whole line.
std::vector<std::string> RequestBody(const ControlRequest& request) {
    std::vector<std::string> body;
    for (const std::string& line : request.lines) {
        std::string out;
        AddLine(out, "line", line);
        body.push_back(std::move(out));
    }
    for (const std::vector<int>& read : request.positions) {
        std::string out = "positions";
        for (const int p : read)
            out += " " + std::to_string(p);
        out += '\n';
        body.push_back(std::move(out));
    }
    return body;
}

} // namespace

std::string EncodeRequest(const ControlRequest& request) {
    std::string out = RequestStart(request);
    for (const std::string& line : RequestBody(request))
        out += line;
    out += "end\n";
    return out;
}

bool EncodeRequestParts(const ControlRequest& request, std::vector<std::string>& parts) {
    static const std::string kEnd = "end\n";
    static const std::string kMore = "more\n";
    parts.clear();
    std::string part = RequestStart(request);
    // The header, folder, method and params cannot be split, so they must fit in one part together
    // with its end line.
    if (part.size() + kEnd.size() > kMaxRequestBytes)
        return false;
    for (const std::string& line : RequestBody(request)) {
        // When a line would push the part past kMaxRequestBytes, the part is closed with "more"
        // and a new one starts with the header alone, since a continuing part names no folder,
        // method or param. A line too long even for a fresh part fails the whole encoding.
        if (part.size() + line.size() + kEnd.size() > kMaxRequestBytes) {
            parts.push_back(part + kMore);
            part = Header();
            if (part.size() + line.size() + kEnd.size() > kMaxRequestBytes)
                return false;
        }
        part += line;
    }
    parts.push_back(part + kEnd);
    return true;
}

RequestParse ParseRequest(std::string_view bytes, bool continuing) {
    RequestParse result;
    auto bad = [&](int line, const std::string& what) {
        result.state = RequestParse::State::kBad;
        result.error = (line > 0 ? "line " + std::to_string(line) + ": " : "") + what;
        return result;
    };
    std::size_t pos = 0;
    bool folder = false;
    bool method = false;
    for (int number = 1;; ++number) {
        const std::size_t eol = bytes.find('\n', pos);
        const std::string tooLong =
            "request longer than " + std::to_string(kMaxRequestBytes) + " bytes";
        // With no newline yet, too many bytes is an error, and a first line that can no longer
        // become a header fails at once. Otherwise the result returns with neither kDone nor kBad
        // set.
        if (eol == std::string_view::npos) {
            if (bytes.size() > kMaxRequestBytes)
                return bad(0, tooLong);
            if (number == 1 && !CouldBeHeader(bytes))
                return bad(1, "not a Steprig control request");
            return result;
        }
        // eol counts from the start of bytes, so the whole request up to this line's end must fit
        // in kMaxRequestBytes, not just this line.
        if (eol + 1 > kMaxRequestBytes)
            return bad(0, tooLong);
        const std::string_view line = bytes.substr(pos, eol - pos);
        pos = eol + 1;
        if (number == 1) {
            const HeaderRead h = ReadHeader(line);
            if (!h.ok)
                return bad(1, "not a Steprig control request");
            if (h.major != kWireMajor) {
                result.otherVersion = true;
                return bad(1, "version " + VersionText(h.major, h.minor) +
                                  " is not spoken here (this Steprig speaks " +
                                  VersionText(kWireMajor, kWireMinor) + ")");
            }
            continue;
        }
        std::string_view key;
        std::string value;
        std::string why;
        if (!SplitLine(line, key, value, why))
            return bad(number, why);
        ControlRequest& r = result.request;
        if (key == "end" || key == "more") {
            // A continuing part may end without a method, since only the first part names one.
            if (!method && !continuing)
                return bad(number, "no method");
            result.state = RequestParse::State::kDone;
            // used counts the bytes this request took, so bytes after its end line, such as a
            // pipelined next request, stay for the next call.
            result.used = pos;
            result.more = key == "more";
            return result;
        }
        // In the first part, folder and method may appear once each and params any number of
        // times; continuing parts carry only line and positions entries.
        const bool once = key == "folder" || key == "method" || key == "param";
        if (continuing && once)
            return bad(number, "a continuing part names no " + std::string(key));
        if (key == "folder") {
            if (folder)
                return bad(number, "the folder given twice");
            folder = true;
            r.folder = std::move(value);
        } else if (key == "method") {
            if (method)
                return bad(number, "the method given twice");
            method = true;
            r.method = std::move(value);
        } else if (key == "param") {
            WireParam param;
            // ReadParam reads the raw line after the key, not the value SplitLine unescaped,
            // because the name and value are split at the first space.
            if (!ReadParam(line.substr(key.size()), param))
                return bad(number, "a parameter without a name");
            r.params.push_back(std::move(param));
        } else if (key == "line") {
            r.lines.push_back(std::move(value));
        } else if (key == "positions") {
            std::vector<int> read;
            // A bare "positions" line reads as an empty list and is kept; more than four numbers
            // is refused.
            if (!ReadInts(line.substr(std::min(line.size(), key.size() + 1)), read) ||
                read.size() > 4)
                return bad(number, "positions are up to four whole numbers");
            r.positions.push_back(std::move(read));
        }
        // Any other key is a later minor's, and skipped.
    }
}

std::string AnswerHeader() {
    return Header();
}

std::string ProgressLine(int actuator, int position) {
    return "progress " + std::to_string(actuator) + " " + std::to_string(position) + "\n";
}

std::string SpanLine(int actuator, int from, int to) {
    return "span " + std::to_string(actuator) + " " + std::to_string(from) + " " +
           std::to_string(to) + "\n";
}

std::string AliveLine() {
    return "alive\n";
}

std::string AnswerTail(const ControlAnswer& answer) {
    std::string out;
    // The server line is written only when set, and busy is a bare key. Exit, out and err are
    // always written, the last two even when empty.
    if (!answer.server.empty())
        AddLine(out, "server", answer.server);
    if (answer.busy)
        out += "busy\n";
    out += "exit " + std::to_string(answer.exitCode) + "\n";
    AddLine(out, "out", answer.out);
    AddLine(out, "err", answer.err);
    for (const std::string& file : answer.files)
        AddLine(out, "file", file);
    out += "end\n";
    return out;
}

std::string EncodeAnswer(const ControlAnswer& answer) {
    return AnswerHeader() + AnswerTail(answer);
}

ControlAnswer BadRequestAnswer(const std::string& error) {
    ControlAnswer answer;
    answer.exitCode = kExitBadRequest;
    answer.err = "steprig: bad request: " + error + "\n";
    return answer;
}

AnswerReader::State AnswerReader::Fail(const std::string& why) {
    m_error = why;
    m_state = State::kBad;
    return m_state;
}

AnswerReader::State AnswerReader::Take(std::string_view bytes) {
    // Once the answer is done or bad, later bytes are still appended to the buffer but not read.
    if (m_state != State::kMore) {
        m_buffer.append(bytes);
        return m_state;
    }
    m_total += bytes.size();
    m_buffer.append(bytes);
    for (;;) {
        const std::size_t eol = m_buffer.find('\n', m_pos);
        if (eol == std::string::npos)
            break;
        const std::string_view line(m_buffer.data() + m_pos, eol - m_pos);
        m_pos = eol + 1;
        if (Line(line) != State::kMore) {
            // What follows the end belongs to no answer of this request.
            if (m_state == State::kDone)
                m_total = m_pos;
            return m_state;
        }
    }
    // The limit is checked against every byte taken since the start, whether or not the buffer has
    // been compacted.
    if (m_total > kMaxAnswerBytes)
        return Fail("the running Steprig's answer is too long");
    // Before any full line, bytes that can no longer become a header fail at once instead of
    // waiting for a newline.
    if (!m_header && m_pos == 0 && !CouldBeHeader(m_buffer))
        return Fail("the answer is not a Steprig control answer");
    // Lines read are dropped, so a long stream of progress stays small.
    if (m_pos > 4096) {
        m_buffer.erase(0, m_pos);
        m_pos = 0;
    }
    return m_state;
}

AnswerReader::State AnswerReader::Line(std::string_view line) {
    if (!m_header) {
        const HeaderRead h = ReadHeader(line);
        if (!h.ok)
            return Fail("the answer is not a Steprig control answer");
        m_version = VersionText(h.major, h.minor);
        if (h.major != kWireMajor)
            return Fail("the running Steprig speaks version " + m_version + ", this one " +
                        VersionText(kWireMajor, kWireMinor));
        m_header = true;
        return m_state;
    }
    std::string_view key;
    std::string value;
    std::string why;
    if (!SplitLine(line, key, value, why))
        return Fail("the answer is malformed: " + why);
    if (key == "progress" || key == "span") {
        std::vector<int> n;
        const std::size_t want = key == "span" ? 3 : 2;
        // A span line needs exactly three numbers (actuator, from, to) and a progress line two.
        // "progress 2 150" gives actuator 2 at position 150, with from left at 0.
        if (!ReadInts(line.substr(std::min(line.size(), key.size() + 1)), n) || n.size() != want)
            return Fail("the answer is malformed: a bad " + std::string(key) + " line");
        Event e;
        e.kind = want == 3 ? Event::Kind::kSpan : Event::Kind::kProgress;
        e.actuator = n[0];
        e.from = want == 3 ? n[1] : 0;
        e.position = n.back();
        m_events.push_back(e);
    } else if (key == "alive") {
        m_events.push_back(Event{});
    } else if (key == "exit") {
        int code = -1;
        // The exit code must be a plain int from 0 to 255, so "-1" or "256" fails the answer.
        if (!ReadInt(value, code) || code < 0 || code > 255)
            return Fail("the answer has no exit code");
        m_answer.exitCode = code;
        m_exit = true;
    } else if (key == "out") {
        m_answer.out = std::move(value);
    } else if (key == "err") {
        m_answer.err = std::move(value);
    } else if (key == "file") {
        m_answer.files.push_back(std::move(value));
    } else if (key == "server") {
        m_answer.server = std::move(value);
    } else if (key == "busy") {
        m_answer.busy = true;
    } else if (key == "end") {
        // An end without an earlier exit line fails. Keys not named here fall through and are
        // ignored.
        if (!m_exit)
            return Fail("the answer has no exit code");
        m_state = State::kDone;
    }
    return m_state;
}

std::vector<AnswerReader::Event> AnswerReader::TakeEvents() {
    std::vector<Event> events;
    // Swapping hands over the queued events and leaves the queue empty, so each event is returned
    // once.
    events.swap(m_events);
    return events;
}

} // namespace steprig
