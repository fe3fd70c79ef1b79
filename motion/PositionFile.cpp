/*
 * Keeps the four position counters as text, one number a line. WritePositionFile saves
 * PositionText through ReplaceFileContents and maps its failure to a SaveStatus for
 * SaveFailureText. ReadPositionFile takes up to four reads of at most 249 bytes and parses each
 * loosely, as atoi would. ReadStrictPositionFile refuses anything but one in-range integer a line,
 * at most four lines, and names the line that failed.
 */
#include "motion/PositionFile.h"

#include "model/SaturatingInt.h"

#include <climits>
#include <cstdio>
#include <string>

namespace steprig {

std::string PositionText(const int pos[kActuators]) {
    std::string text;
    for (int i = 0; i < kActuators; ++i) {
        char line[32];
        // Example: {0, -5, 12, 3} gives "0\r\n-5\r\n12\r\n3\r\n".
        const int n = std::snprintf(line, sizeof line, "%d\r\n", pos[i]);
        text.append(line, static_cast<std::size_t>(n));
    }
    return text;
}

std::string SaveFailureText(SaveStatus status) {
    switch (status) {
    case SaveStatus::Ok:
        break;
    case SaveStatus::CantCreate:
        return "Can't create file";
    case SaveStatus::CantWrite:
        return "Can't write file";
    }
    return "";
}

SaveStatus WritePositionFile(const std::string& path, const int pos[kActuators]) {
    const FileResult saved = ReplaceFileContents(path, PositionText(pos));
    if (saved.ok)
        return SaveStatus::Ok;
    // Any failure other than CantCreate is reported as CantWrite.
    return saved.failure == FileFailure::CantCreate ? SaveStatus::CantCreate
                                                    : SaveStatus::CantWrite;
}

int ParsePositionLine(const char* line, std::size_t length) {
    std::size_t i = 0;
    auto isSpace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    while (i < length && isSpace(line[i]))
        ++i;
    bool negative = false;
    if (i < length && (line[i] == '+' || line[i] == '-'))
        negative = line[i++] == '-';
    // Accumulate past the int range only as far as needed to saturate.
    long long value = 0;
    const long long cap = static_cast<long long>(INT_MAX) + 1;
    for (; i < length && line[i] >= '0' && line[i] <= '9'; ++i) {
        // Once value reaches INT_MAX + 1, further digits are skipped, so value stays within long
        // long yet still saturates: "99999999999" gives INT_MAX and "-99999999999" gives INT_MIN.
        if (value < cap)
            value = value * 10 + (line[i] - '0');
    }
    if (negative)
        value = -value;
    return SaturateToInt(value);
}

int ParsePositions(const std::string& text, int targets[kActuators]) {
    std::size_t at = 0;
    int lines = 0;
    while (lines < kActuators && at < text.size()) {
        // One read: up to and including the line end, at most 249 bytes.
        std::size_t end = at;
        // A read stops after the LF or after 249 bytes: for a line of 300 digits and an LF, the
        // first read takes 249 digits, and the other 51 digits with the LF become the next target.
        while (end < text.size() && end - at < static_cast<std::size_t>(kPositionLineChars)) {
            if (text[end++] == '\n')
                break;
        }
        // A line with no leading number still counts as read and sets its target to 0.
        targets[lines++] = ParsePositionLine(text.data() + at, end - at);
        at = end;
    }
    return lines;
}

bool ReadPositionFile(const std::string& path, int targets[kActuators], int* linesRead) {
    if (linesRead)
        *linesRead = 0;
    std::FILE* f = OpenFileForReading(path);
    if (!f)
        return false;
    // Four reads never take more than this.
    std::string text(kActuators * kPositionLineChars, '\0');
    // The buffer holds four reads' worth of bytes; anything after that is never read.
    const std::size_t got = std::fread(&text[0], 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    // On a read error the text is not parsed, so targets stay untouched and *linesRead stays 0.
    if (failed)
        return false;
    text.resize(got);
    const int lines = ParsePositions(text, targets);
    if (linesRead)
        *linesRead = lines;
    return true;
}

namespace {

// A position file is four short lines: more than this is no position file.
constexpr std::size_t kStrictFileBytes = 64 * 1024;

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// One line without its LF; false with the reason when it is not a number.
bool StrictLine(const std::string& line, int* value, std::string* why) {
    std::size_t b = 0;
    std::size_t e = line.size();
    // Blanks are trimmed at both ends, so a CR before the LF and trailing spaces are accepted.
    while (b < e && IsBlank(line[b]))
        ++b;
    while (e > b && IsBlank(line[e - 1]))
        --e;
    if (b == e) {
        *why = "an empty line, not a position";
        return false;
    }
    std::size_t i = b;
    const bool negative = line[i] == '-';
    if (line[i] == '+' || line[i] == '-')
        ++i;
    long long v = 0;
    const std::size_t digits = i;
    for (; i < e && line[i] >= '0' && line[i] <= '9'; ++i) {
        v = v * 10 + (line[i] - '0');
        // Stops as soon as the magnitude passes INT_MAX + 1, so a long run of digits cannot
        // overflow v; INT_MAX + 1 itself is let through for the negative case.
        if (v > static_cast<long long>(INT_MAX) + 1) {
            *why = "\"" + line.substr(b, e - b) + "\" lies beyond the step range";
            return false;
        }
    }
    if (i != e || i == digits) {
        *why = "\"" + line.substr(b, e - b) + "\" is not a whole number of steps";
        return false;
    }
    v = negative ? -v : v;
    // Only "-2147483648" may use that extra step; "2147483648" and "+2147483648" are refused here.
    if (v > INT_MAX) {
        *why = "\"" + line.substr(b, e - b) + "\" lies beyond the step range";
        return false;
    }
    *value = static_cast<int>(v);
    return true;
}

} // namespace

bool ParseStrictPositions(const std::string& text, int targets[kActuators], int* lines,
                          std::string* why) {
    int read[kActuators];
    int n = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lf = text.find('\n', at);
        const std::size_t end = lf == std::string::npos ? text.size() : lf;
        std::string reason;
        // Checked before the line is parsed, so a fifth line fails even when it holds a valid
        // number.
        if (n == kActuators) {
            *why = std::to_string(n + 1) + ": more than four lines";
            return false;
        }
        if (!StrictLine(text.substr(at, end - at), &read[n], &reason)) {
            *why = std::to_string(n + 1) + ": " + reason;
            return false;
        }
        ++n;
        at = lf == std::string::npos ? text.size() : lf + 1;
    }
    // Targets are written only after every line passed, and only the first n, so the others keep
    // their values.
    for (int i = 0; i < n; ++i)
        targets[i] = read[i];
    *lines = n;
    return true;
}

bool ReadStrictPositionFile(const std::string& path, int targets[kActuators], int* lines,
                            std::string* why) {
    *lines = 0;
    std::FILE* f = OpenFileForReading(path);
    if (!f) {
        *why = "Can't open file";
        return false;
    }
    // One byte more than the cap is read, so a file that is too long is caught instead of being
    // cut short.
    std::string text(kStrictFileBytes + 1, '\0');
    const std::size_t got = std::fread(&text[0], 1, text.size(), f);
    const bool failed = std::ferror(f) != 0;
    std::fclose(f);
    if (failed) {
        *why = "Can't open file";
        return false;
    }
    if (got > kStrictFileBytes) {
        *why = "longer than a position file can be";
        return false;
    }
    text.resize(got);
    return ParseStrictPositions(text, targets, lines, why);
}

} // namespace steprig
