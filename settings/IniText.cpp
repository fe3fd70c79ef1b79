/*
 * Reads and rewrites INI text in the spelling Qt uses for its settings files. The constructor
 * parses the text into m_groups, keeping for each decoded group and key name the spelling to write
 * back and the raw value. Value decodes a raw value only when it is asked for, SetInt stores an
 * integer and gives new names a Qt-style spelling, and Text writes back every group that has keys.
 * The top level is the empty group name, written as "[General]". Comment and blank lines are not
 * kept, so Text drops them.
 */
#include "settings/IniText.h"

#include <cctype>
#include <cstdlib>
#include <sstream>

namespace steprig {

namespace {

std::string Trim(const std::string& text) {
    // Trimming CR lets files with CRLF line ends parse, since getline leaves the CR in place.
    const std::size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

// "%20" and the other %XX escapes of a group or key name.
std::string Unpercent(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "%" needs two more characters after it; a trailing "%" or "%2" is copied as it stands.
        if (text[i] == '%' && i + 2 < text.size()) {
            const std::string hex = text.substr(i + 1, 2);
            char* end = nullptr;
            const long v = std::strtol(hex.c_str(), &end, 16);
            // Both characters must be hex; "%2G" stops strtol after one digit, so the "%" is
            // copied literally.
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

// A name as Qt spells it: letters, digits, "_", "-" and "." as they are,
// every other byte as %XX.
std::string Percent(const std::string& name) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        if (std::isalnum(u) || c == '_' || c == '-' || c == '.') {
            out += c;
        } else {
            out += '%';
            // High nibble first, in upper case: a space (0x20) becomes "%20", so "a b" is written
            // "a%20b".
            out += kHex[u >> 4];
            out += kHex[u & 0xF];
        }
    }
    return out;
}

// How a name is written back: as Qt spells it where that is known (ASCII
// names), else as it was written.
std::string Spelling(const std::string& name, const std::string& written) {
    // Any byte from 0x80 up keeps the name as it was written in the file.
    for (char c : name)
        if (static_cast<unsigned char>(c) >= 0x80)
            return written;
    return Percent(name);
}

// The group a "[...]" header names: "General" is the top level, "%General"
// a group of that name.
std::string GroupName(const std::string& spelling) {
    // Only the exact spelling "General" is the top level.
    if (spelling == "General")
        return std::string();
    if (spelling == "%General")
        return "General";
    return Unpercent(spelling);
}

std::string GroupHeader(const std::string& name, const std::string& spelling) {
    if (name.empty())
        return "[General]";
    // A group named "general" in any casing gets the "[%General]" header rather than its own
    // spelling.
    std::string lower = name;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (lower == "general")
        return "[%General]";
    return "[" + spelling + "]";
}

void AppendUtf8(unsigned code, std::string* out) {
    // One to three bytes: 0xE9 becomes C3 A9. A \x escape carries at most four hex digits, so
    // three bytes always suffice.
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

// A value: quotes removed, escapes resolved (\\ \" \a \b \f \n \r \t \v \0
// \xHHHH).
std::string Unescape(const std::string& raw) {
    std::string out;
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const char c = raw[i];
        // Every bare double quote is dropped; an escaped one survives through the default case
        // below.
        if (c == '"')
            continue;
        // A lone backslash at the end is kept as it is.
        if (c != '\\' || i + 1 >= raw.size()) {
            out += c;
            continue;
        }
        const char e = raw[++i];
        switch (e) {
        case 'a':
            out += '\a';
            break;
        case 'b':
            out += '\b';
            break;
        case 'f':
            out += '\f';
            break;
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case 'v':
            out += '\v';
            break;
        case '0':
            out += '\0';
            break;
        case 'x': {
            std::size_t j = i + 1;
            unsigned code = 0;
            // Up to four hex digits are read: "\x41z" gives "A" then "z". With no digit at all, a
            // NUL byte is appended.
            while (j < raw.size() && j < i + 5 &&
                   std::isxdigit(static_cast<unsigned char>(raw[j]))) {
                code = code * 16 +
                       static_cast<unsigned>(std::strtol(raw.substr(j, 1).c_str(), nullptr, 16));
                ++j;
            }
            AppendUtf8(code, &out);
            // Points at the last digit read, so the loop's increment moves past it.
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

} // namespace

IniText::IniText(const std::string& text) {
    std::istringstream in(text);
    std::string line;
    std::string group;
    // The top-level group exists from the start, spelled "General".
    m_groups[group].spelling = "General";
    while (std::getline(in, line)) {
        line = Trim(line);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;
        // A header needs brackets at both ends after trimming; for a group that repeats, the first
        // spelling seen is kept.
        if (line.front() == '[' && line.back() == ']') {
            const std::string spelling = line.substr(1, line.size() - 2);
            group = GroupName(spelling);
            if (m_groups.count(group) == 0)
                m_groups[group].spelling = Spelling(group, spelling);
            continue;
        }
        const std::size_t eq = line.find('=');
        // A line without "=" is ignored.
        if (eq == std::string::npos)
            continue;
        const std::string spelling = Trim(line.substr(0, eq));
        const std::string key = Unpercent(spelling);
        // Only the key name is decoded here; the trimmed value is kept raw, quotes and escapes
        // included, until Value. A key that repeats takes the last value.
        m_groups[group].keys[key] = {Spelling(key, spelling), Trim(line.substr(eq + 1))};
    }
}

std::optional<std::string> IniText::Value(const std::string& group, const std::string& key) const {
    const auto g = m_groups.find(group);
    if (g == m_groups.end())
        return std::nullopt;
    const auto k = g->second.keys.find(key);
    if (k == g->second.keys.end())
        return std::nullopt;
    // Qt doubles a text's leading "@", which otherwise marks a typed value.
    const std::string text = Unescape(k->second.second);
    // "@@x" becomes "@x"; a text with a single leading "@" is returned unchanged.
    return text.compare(0, 2, "@@") == 0 ? text.substr(1) : text;
}

void IniText::SetInt(const std::string& group, const std::string& key, int value) {
    Group& g = m_groups[group];
    // A group or key read from the text keeps its spelling; only new names are percent-encoded.
    // The number is written unquoted.
    if (g.spelling.empty())
        g.spelling = Percent(group);
    auto& entry = g.keys[key];
    if (entry.first.empty())
        entry.first = Percent(key);
    entry.second = std::to_string(value);
}

std::string IniText::Text() const {
    std::string out;
    for (const auto& [name, group] : m_groups) {
        // A group without keys, including an empty top level, is left out; groups are separated by
        // a blank line.
        if (group.keys.empty())
            continue;
        if (!out.empty())
            out += '\n';
        out += GroupHeader(name, group.spelling) + "\n";
        for (const auto& [key, entry] : group.keys)
            out += entry.first + "=" + entry.second + "\n";
    }
    return out;
}

} // namespace steprig
