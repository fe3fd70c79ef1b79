// The INI dialect of the window's settings layer on Linux: "[Group]" lines
// with spaces written as %20, "key=value" lines, values optionally in double
// quotes with backslash escapes.

#include "script/Numbers.h"
#include "cmd/StoredSettings.h"
#include "rig/SettingsNames.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace steprig {

namespace {

// Returns an empty string for a line of nothing but spaces, tabs and carriage returns, so CRLF
// files trim like LF ones.
std::string Trim(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

// "%20" and the other %XX escapes of a group or key name.
std::string Unpercent(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // The test needs two characters after the '%'. A '%' without a valid two-digit hex code is
        // copied unchanged; for example, "A%20B" becomes "A B" and "50%" stays "50%".
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            if (end == hex.c_str() + 2) {
                out += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

// Codes reach at most 0xFFFF here, because Unescape reads no more than four hex digits, so three
// bytes are always enough; for example, 0xE9 gives the two bytes C3 A9.
void AppendUtf8(unsigned code, std::string* out) {
    if (code < 0x80) {
        *out += static_cast<char>(code);
    } else if (code < 0x800) {
        *out += static_cast<char>(0xC0 | (code >> 6));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        *out += static_cast<char>(0xE0 | (code >> 12));
        *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        *out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

// A value: quotes removed, escapes resolved (\\ \" \t \n \r \0 \xHHHH).
std::string Unescape(const std::string& raw) {
    std::string out;
    bool quoted = false;
    // A '"' toggles quoting and is dropped wherever it appears; quoting changes nothing else in
    // the value.
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        if (c == '"') {
            quoted = !quoted;
            continue;
        }
        // A backslash as the last character has nothing to escape, so it is kept as it is.
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'n':
            out += '\n';
            break;
        case 't':
            out += '\t';
            break;
        case 'r':
            out += '\r';
            break;
        case '0':
            out += '\0';
            break;
        // Reads up to four hex digits after \x. For example, "\x00e9" gives code 0xE9 and i moves
        // to the last digit. With no digits at all, code stays 0, a NUL is appended, and the next
        // character is read normally.
        case 'x': {
            std::size_t j = i + 1;
            unsigned code = 0;
            while (j < raw.size() && j < i + 5 &&
                   std::isxdigit(static_cast<unsigned char>(raw[j]))) {
                code = code * 16 +
                       static_cast<unsigned>(std::strtol(raw.substr(j, 1).c_str(), nullptr, 16));
                ++j;
            }
            AppendUtf8(code, &out);
            i = j - 1;
            break;
        }
        default:
            out += e;
            break;
        }
    }
    return out;
}

// A word that ParseIntWord refuses gives `def`, and a parsed value outside lo ... hi gives `def`
// as well.
int IntValue(const std::string& value, int def, int lo, int hi) {
    long long v = 0;
    if (!ParseIntWord(value, lo, hi, &v))
        return def;
    return StoredInRange(v, def, lo, hi);
}

} // namespace

StoredSettings DefaultStoredSettings() {
    StoredSettings s;
    s.port = kDefaultPort;
    s.speed = kDefaultSpeed;
    return s;
}

// For example, value 0 with lo 1 and hi 10 gives `def`, while 7 gives 7.
int StoredInRange(long long value, int def, int lo, int hi) {
    return value < lo || value > hi ? def : static_cast<int>(value);
}

StoredSettings ParseSettingsIni(const std::string& text) {
    StoredSettings s = DefaultStoredSettings();
    std::istringstream in(text);
    std::string line;
    std::string group;
    // A key is matched against the group of the nearest "[...]" line above it. Keys before any
    // group line have an empty group. A key repeated later overwrites the earlier value.
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        if (line.front() == '[' && line.back() == ']') {
            group = Unpercent(line.substr(1, line.size() - 2));
            continue;
        }
        // The split is at the first '=', so a value may itself hold '=' characters.
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = Unpercent(Trim(line.substr(0, eq)));
        const std::string value = Unescape(Trim(line.substr(eq + 1)));
        if (group == kSectionDeviceSetup && key == kKeyPort)
            s.port = IntValue(value, kDefaultPort, kPortMin, kPortMax);
        else if (group == kSectionDeviceSetup && key == kKeySpeed)
            s.speed = IntValue(value, kDefaultSpeed, kSpeedMin, kSpeedMax);
        else if (group == kSectionPorts && key.size() > 3 && key.compare(0, 3, "COM") == 0) {
            long long n = 0;
            if (ParseIntWord(key.substr(3), 1, kPortEntries, &n))
                s.devices[n - 1] = value;
        }
    }
    return s;
}

} // namespace steprig
