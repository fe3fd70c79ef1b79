#include "control/Wire.h"

#include "control/Commands.h"

#include <algorithm>
#include <cctype>

namespace steprig {
namespace {

const std::string kMagic = "steprig-control";

std::string Header() {
    return kMagic + " " + std::to_string(kControlVersion) + "\n";
}

void AddLine(std::string& out, const char* key, const std::string& value) {
    out += key;
    out += ' ';
    out += value;
    out += '\n';
}

bool IsControl(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

// A folder is absolute on either platform: /..., \\server\..., or C:\ / C:/.
bool IsAbsolute(const std::string& path) {
    if (!path.empty() && (path[0] == '/' || path[0] == '\\'))
        return true;
    return path.size() >= 3 && std::isalpha(static_cast<unsigned char>(path[0])) &&
           path[1] == ':' && (path[2] == '\\' || path[2] == '/');
}

// Reads a count written as the encoder writes it: digits, no leading zero,
// at most maxDigits of them. -1 when it is not one.
long ReadCount(std::string_view digits, std::size_t maxDigits) {
    if (digits.empty() || digits.size() > maxDigits || (digits[0] == '0' && digits.size() > 1))
        return -1;
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The version a header line names, or -1 when it is not a header.
int HeaderVersion(std::string_view line) {
    if (line.size() <= kMagic.size() + 1 || line.compare(0, kMagic.size(), kMagic) != 0 ||
        line[kMagic.size()] != ' ')
        return -1;
    return static_cast<int>(ReadCount(line.substr(kMagic.size() + 1), 6));
}

// Whether an unfinished first line may still become a header.
bool CouldBeHeader(std::string_view partial) {
    const std::string start = kMagic + " ";
    const std::size_t n = std::min(partial.size(), start.size());
    if (partial.compare(0, n, start, 0, n) != 0)
        return false;
    for (std::size_t k = start.size(); k < partial.size(); ++k)
        if (partial[k] < '0' || partial[k] > '9' || k - start.size() >= 6)
            return false;
    return true;
}

// Where a line of a request stands: the fields come in this order.
enum class Stage { kHeader, kFolder, kOptions, kArgs, kEnd };

struct RequestReader {
    Stage stage = Stage::kHeader;
    ControlRequest request;
    std::string error;

    bool Fail(int line, const std::string& what) {
        error = "line " + std::to_string(line) + ": " + what;
        return false;
    }

    // Takes one complete line (without its LF); false with error set.
    bool Take(int number, std::string_view line) {
        if (stage == Stage::kHeader) {
            const int version = HeaderVersion(line);
            if (version < 0)
                return Fail(number, "not a Steprig control request");
            if (version != kControlVersion)
                return Fail(number, "version " + std::to_string(version) +
                                        " is not spoken here (this Steprig speaks " +
                                        std::to_string(kControlVersion) + ")");
            stage = Stage::kFolder;
            return true;
        }
        for (char c : line)
            if (IsControl(static_cast<unsigned char>(c)))
                return Fail(number, "control character in the line");
        if (line == "end") {
            if (stage != Stage::kArgs)
                return Fail(number, stage == Stage::kFolder ? "no folder" : "no command");
            std::string why;
            if (!CheckCommand(request.command, request.args, why))
                return Fail(number, why);
            stage = Stage::kEnd;
            return true;
        }
        const std::size_t space = line.find(' ');
        if (space == std::string_view::npos || space + 1 == line.size())
            return Fail(number, "a field needs a name and a value");
        const std::string_view key = line.substr(0, space);
        std::string value(line.substr(space + 1));
        if (key == "folder" && stage == Stage::kFolder) {
            if (!IsAbsolute(value))
                return Fail(number, "the folder is not an absolute path");
            request.folder = std::move(value);
            stage = Stage::kOptions;
        } else if (key == "option" && stage == Stage::kOptions) {
            request.options.push_back(std::move(value));
        } else if (key == "command" && stage == Stage::kOptions) {
            request.command = std::move(value);
            stage = Stage::kArgs;
        } else if (key == "arg" && stage == Stage::kArgs) {
            request.args.push_back(std::move(value));
        } else {
            return Fail(number, "unexpected field \"" + std::string(key) + "\"");
        }
        if (request.options.size() + request.args.size() > kMaxRequestWords)
            return Fail(number, "more than " + std::to_string(kMaxRequestWords) + " words");
        return true;
    }
};

// Reads "KEY N\n" followed by N bytes and a LF at pos; advances pos.
bool TakeBlock(std::string_view bytes, std::size_t& pos, const std::string& key,
               std::string& into) {
    const std::size_t eol = bytes.find('\n', pos);
    if (eol == std::string_view::npos)
        return false;
    const std::string_view line = bytes.substr(pos, eol - pos);
    if (line.size() <= key.size() + 1 || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != ' ')
        return false;
    const long read = ReadCount(line.substr(key.size() + 1), 8);
    if (read < 0)
        return false;
    const auto count = static_cast<std::size_t>(read);
    const std::size_t start = eol + 1;
    if (count > bytes.size() || start + count >= bytes.size() || bytes[start + count] != '\n')
        return false;
    into.assign(bytes.substr(start, count));
    pos = start + count + 1;
    return true;
}

bool TakeLine(std::string_view bytes, std::size_t& pos, std::string_view& line) {
    const std::size_t eol = bytes.find('\n', pos);
    if (eol == std::string_view::npos)
        return false;
    line = bytes.substr(pos, eol - pos);
    pos = eol + 1;
    return true;
}

} // namespace

std::string EncodeRequest(const ControlRequest& request) {
    std::string out = Header();
    AddLine(out, "folder", request.folder);
    for (const std::string& option : request.options)
        AddLine(out, "option", option);
    AddLine(out, "command", request.command);
    for (const std::string& arg : request.args)
        AddLine(out, "arg", arg);
    out += "end\n";
    return out;
}

RequestParse ParseRequest(std::string_view bytes) {
    RequestParse result;
    if (bytes.size() > kMaxRequestBytes) {
        result.state = RequestParse::State::kBad;
        result.error = "request longer than " + std::to_string(kMaxRequestBytes) + " bytes";
        return result;
    }
    RequestReader reader;
    std::size_t pos = 0;
    int number = 0;
    while (pos < bytes.size()) {
        const std::size_t eol = bytes.find('\n', pos);
        if (eol == std::string_view::npos)
            break;
        if (reader.stage == Stage::kEnd) {
            result.state = RequestParse::State::kBad;
            result.error = "bytes after the end of the request";
            return result;
        }
        if (!reader.Take(++number, bytes.substr(pos, eol - pos))) {
            result.state = RequestParse::State::kBad;
            result.error = reader.error;
            return result;
        }
        pos = eol + 1;
    }
    if (reader.stage == Stage::kEnd && pos == bytes.size()) {
        result.state = RequestParse::State::kDone;
        result.request = std::move(reader.request);
    } else if (reader.stage == Stage::kEnd) {
        result.state = RequestParse::State::kBad;
        result.error = "bytes after the end of the request";
    } else if (pos == 0 && !CouldBeHeader(bytes)) {
        // A stranger is turned away before its first line ends.
        result.state = RequestParse::State::kBad;
        result.error = "line 1: not a Steprig control request";
    }
    return result;
}

std::string EncodeAnswer(const ControlAnswer& answer) {
    std::string out = Header();
    out += "exit " + std::to_string(answer.exitCode) + "\n";
    out += "out " + std::to_string(answer.out.size()) + "\n" + answer.out + "\n";
    out += "err " + std::to_string(answer.err.size()) + "\n" + answer.err + "\n";
    out += "end\n";
    return out;
}

bool ParseAnswer(std::string_view bytes, ControlAnswer& answer, std::string& error) {
    std::size_t pos = 0;
    std::string_view line;
    if (!TakeLine(bytes, pos, line) || HeaderVersion(line) < 0) {
        error = "the answer is not a Steprig control answer";
        return false;
    }
    if (HeaderVersion(line) != kControlVersion) {
        error = "the running Steprig speaks another version (" + std::string(line) + ")";
        return false;
    }
    ControlAnswer read;
    if (!TakeLine(bytes, pos, line) || line.size() != 6 || line.compare(0, 5, "exit ") != 0 ||
        line[5] < '0' || line[5] > '5') {
        error = "the answer has no exit code";
        return false;
    }
    read.exitCode = line[5] - '0';
    if (!TakeBlock(bytes, pos, "out", read.out) || !TakeBlock(bytes, pos, "err", read.err) ||
        !TakeLine(bytes, pos, line) || line != "end" || pos != bytes.size()) {
        error = "the answer is cut short or malformed";
        return false;
    }
    answer = std::move(read);
    return true;
}

ControlAnswer BadRequestAnswer(const std::string& error) {
    return ControlAnswer{kAnswerBadRequest, "", "steprig: bad request: " + error + "\n"};
}

} // namespace steprig
