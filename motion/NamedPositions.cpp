/*
 * Reads and writes the named-position list as text. DecodePositionList trims each line, skips
 * blank and "#" lines and hands the rest to DecodeEntry, which checks the name with
 * ValidPositionName, the four steps with ParseStep and an optional order with ParsePositionOrder.
 * The list is built aside and replaces the caller's only on success. EncodePositionList writes the
 * same form back, spelling the order with PositionOrderText.
 */
#include "motion/NamedPositions.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <sstream>

namespace steprig {

namespace {

// Sets the reason only when the caller asked for one and returns false, so a check can end with
// return Fail(...).
bool Fail(std::string* why, const std::string& text) {
    if (why)
        *why = text;
    return false;
}

bool ParseStep(const std::string& word, int* value) {
    if (word.empty())
        return false;
    errno = 0;
    char* end = nullptr;
    const long long n = std::strtoll(word.c_str(), &end, 10);
    // The whole word must be digits with an optional "-" and lie in the int range, so "12x", "+5"
    // and "9999999999" are all refused.
    if (errno != 0 || *end != '\0' || n < INT_MIN || n > INT_MAX || word[0] == '+')
        return false;
    *value = static_cast<int>(n);
    return true;
}

std::string Trim(const std::string& text) {
    const std::size_t b = text.find_first_not_of(" \t\r");
    if (b == std::string::npos)
        return std::string();
    // Strips space, tab and CR at both ends, so a CRLF file reads like an LF one: "  a b \r" gives
    // "a b", and all-blank text gives an empty string.
    return text.substr(b, text.find_last_not_of(" \t\r") - b + 1);
}

// One entry's line without its number; false with the reason.
bool DecodeEntry(const std::string& line, NamedPosition* entry, std::string* why) {
    // The first "=" splits the name from the positions, which is why a name may not hold one.
    const std::size_t eq = line.find('=');
    if (eq == std::string::npos)
        return Fail(why, "no \"=\" after the name");
    entry->name = Trim(line.substr(0, eq));
    if (!ValidPositionName(entry->name, why))
        return false;
    std::istringstream words(line.substr(eq + 1));
    std::vector<std::string> w;
    for (std::string word; words >> word;)
        w.push_back(word);
    // Either exactly four numbers, or four followed by "order" and its digits; any other count is
    // refused.
    if (w.size() != kActuators && w.size() != kActuators + 2)
        return Fail(why, "\"" + entry->name + "\" needs four positions in steps");
    for (int k = 0; k < kActuators; ++k)
        if (!ParseStep(w[k], &entry->pos[k]))
            return Fail(why, "\"" + w[k] + "\" is not a whole number of steps");
    if (w.size() == kActuators)
        return true;
    if (w[kActuators] != "order" || !ParsePositionOrder(w[kActuators + 1], entry->order))
        return Fail(why, "after the positions only \"order\" and the four actuators, as 3124");
    entry->ordered = true;
    return true;
}

} // namespace

bool ValidPositionName(const std::string& name, std::string* why) {
    if (name.empty())
        return Fail(why, "an empty name");
    if (name.size() > kMaxPositionName)
        return Fail(why, "a name longer than " + std::to_string(kMaxPositionName) + " bytes");
    // A leading "#" would make the entry's line read as a comment, and end spaces would be trimmed
    // off on reading, so neither name could come back unchanged.
    if (name.front() == ' ' || name.back() == ' ' || name.front() == '#')
        return Fail(why, "a name starts or ends with a space or starts with \"#\"");
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f || c == '=')
            return Fail(why, "a name holds \"=\" or a control character");
    return true;
}

bool ParsePositionOrder(const std::string& digits, int order[kActuators]) {
    if (digits.size() != kActuators)
        return false;
    int read[kActuators];
    bool seen[kActuators] = {};
    for (int k = 0; k < kActuators; ++k) {
        // Digits are one-based: "3124" gives order {2, 0, 1, 3}; a repeat, a 0 or a 5 fails.
        const int a = digits[k] - '1';
        if (a < 0 || a >= kActuators || seen[a])
            return false;
        seen[a] = true;
        read[k] = a;
    }
    // order is written only once all four digits passed, so a failure leaves it as it was.
    std::copy(read, read + kActuators, order);
    return true;
}

std::string PositionOrderText(const int order[kActuators]) {
    std::string text;
    for (int k = 0; k < kActuators; ++k)
        text += static_cast<char>('1' + order[k]);
    return text;
}

std::string EncodePositionList(const std::vector<NamedPosition>& list) {
    std::string out;
    for (const NamedPosition& e : list) {
        out += e.name + " =";
        for (const int p : e.pos)
            out += " " + std::to_string(p);
        if (e.ordered)
            out += " order " + PositionOrderText(e.order);
        out += "\n";
    }
    return out;
}

bool DecodePositionList(const std::string& text, std::vector<NamedPosition>* list,
                        std::string* why) {
    std::vector<NamedPosition> read;
    std::istringstream in(text);
    std::string line;
    // number counts every line, skipped ones too, so the number in a message matches the line in
    // the text.
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string trimmed = Trim(line);
        if (trimmed.empty() || trimmed[0] == '#')
            continue;
        NamedPosition entry;
        std::string reason;
        if (!DecodeEntry(line, &entry, &reason))
            return Fail(why, std::to_string(number) + ": " + reason);
        if (FindPosition(read, entry.name))
            return Fail(why, std::to_string(number) + ": \"" + entry.name + "\" is there already");
        read.push_back(entry);
    }
    *list = read;
    return true;
}

const NamedPosition* FindPosition(const std::vector<NamedPosition>& list, const std::string& name) {
    const auto it = std::find_if(list.begin(), list.end(),
                                 [&](const NamedPosition& e) { return e.name == name; });
    // The pointer points into the vector and stays valid only while the vector is not changed.
    return it == list.end() ? nullptr : &*it;
}

} // namespace steprig
