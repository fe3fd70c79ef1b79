#include "model/ConfigFile.h"

#include "model/ConfigNumbers.h"
#include "model/TextEncoding.h"

#include <cmath>
#include <cstring>

namespace steprig {

namespace {

// What is left of an entry line while its fields are taken from the right.
class CFieldCutter {
public:
    explicit CFieldCutter(std::string line) : m_line(std::move(line)) {}

    // Cuts the line at the last sep and hands out the text after it; false
    // when no sep is left, and the line stays as it was.
    bool CutAtLast(char sep, std::string* after = nullptr) {
        size_t at = m_line.rfind(sep);
        if (at == std::string::npos)
            return false;
        if (after)
            *after = m_line.substr(at + 1);
        m_line.resize(at);
        return true;
    }

private:
    std::string m_line;
};

// Field positions in an entry line, left to right.
enum { kName, kMin, kMax, kUnit, kSteps, kHome, kBacklash, kFields };

// Any backlash beyond these, however large, is held at them.
constexpr int kMinBacklash = -100;
constexpr int kMaxBacklash = 100;

const char kNoSemicolon[] = "a semicolon is missing";
const char kNoQuote[] = "a double quote is missing";

// The separators and raw field texts, right to left.
bool SplitEntry(const std::string& line, std::string field[kFields], std::string& reason) {
    CFieldCutter rest(line);
    if (!rest.CutAtLast(';', &field[kBacklash]) || !rest.CutAtLast(';', &field[kHome]) ||
        !rest.CutAtLast(';', &field[kSteps])) {
        reason = kNoSemicolon;
        return false;
    }
    if (!rest.CutAtLast('"') || !rest.CutAtLast('"', &field[kUnit])) {
        reason = kNoQuote;
        return false;
    }
    if (!rest.CutAtLast(';') || !rest.CutAtLast(';', &field[kMax]) ||
        !rest.CutAtLast(';', &field[kMin])) {
        reason = kNoSemicolon;
        return false;
    }
    if (!rest.CutAtLast('"') || !rest.CutAtLast('"', &field[kName])) {
        reason = kNoQuote;
        return false;
    }
    return true;
}

// Reads the number fields; refuses values that would wrap or that would make
// the conversions divide by zero or compute with infinities.
bool ReadNumbers(const std::string field[kFields], ConfigEntry& e, std::string& reason) {
    e.backlash = ReadClampedIntField(field[kBacklash], kMinBacklash, kMaxBacklash);
    if (!ReadIntField(field[kHome], e.home)) {
        reason = "the home position is out of range";
        return false;
    }
    if (!ReadIntField(field[kSteps], e.steps)) {
        reason = "the step count is out of range";
        return false;
    }
    if (!ReadDoubleField(field[kMax], e.max) || !ReadDoubleField(field[kMin], e.min)) {
        reason = "a range end is not a finite number";
        return false;
    }
    if (!std::isfinite(e.max - e.min)) {
        reason = "the range is too wide";
        return false;
    }
    if (e.max == e.min) {
        reason = "the range ends are equal";
        return false;
    }
    if (e.steps == 0) {
        reason = "the step count is 0";
        return false;
    }
    return true;
}

bool ParseEntry(const std::string& line, ConfigEntry& e, std::string& reason) {
    std::string field[kFields];
    if (!SplitEntry(line, field, reason) || !ReadNumbers(field, e, reason))
        return false;
    e.name = field[kName];
    e.unit = field[kUnit];
    return true;
}

// Takes one piece of the file; true once four entries are accepted.
bool TakeLine(const std::string& line, int lineNo, ConfigFile& cfg) {
    char tag[24];
    std::snprintf(tag, sizeof tag, "%d.pos:", cfg.count + 1);
    if (line.compare(0, 6, tag, 6) != 0)
        return false;
    ConfigEntry entry;
    std::string reason;
    if (!ParseEntry(line, entry, reason)) {
        cfg.refused.push_back({lineNo, cfg.count + 1, reason});
        return false;
    }
    cfg.entries[cfg.count++] = entry;
    return cfg.count == kActuators;
}

} // namespace

// The whole file is read first: its encoding shows only at its start, and a
// UTF-16 file must be converted before it can be cut into lines.
ConfigFile ParseConfig(std::FILE* f) {
    std::string bytes;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;)
        bytes.append(buf, n);
    return ParseConfigText(bytes);
}

ConfigFile ParseConfigText(const std::string& bytes) {
    // Cut into the same pieces as fgets would: up to and with the line end,
    // at most kConfigReadSize - 1 characters, ending at an embedded NUL.
    const std::string text = TextAsUtf8(bytes);
    ConfigFile cfg;
    const size_t limit = kConfigReadSize - 1;
    int lineNo = 0;
    for (size_t pos = 0; pos < text.size();) {
        size_t end = text.find('\n', pos);
        size_t len = end == std::string::npos ? text.size() - pos : end + 1 - pos;
        if (len > limit)
            len = limit;
        std::string piece = text.substr(pos, len);
        pos += len;
        piece.resize(std::strlen(piece.c_str()));
        if (TakeLine(piece, ++lineNo, cfg))
            break;
    }
    return cfg;
}

ConfigFile ReadConfigFile(const char* path) {
    // Binary everywhere: a carriage return is taken as on Linux, and a byte
    // 0x1A inside UTF-16 text does not end the file early.
    std::FILE* f = std::fopen(path, "rb");
    if (!f)
        return ConfigFile();
    ConfigFile cfg = ParseConfig(f);
    std::fclose(f);
    return cfg;
}

} // namespace steprig
