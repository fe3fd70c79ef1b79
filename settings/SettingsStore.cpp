/*
 * Reads and writes one program's integers and texts through the platform's ReadStoredValue and
 * WriteStoredInt, and refuses every call while the organization or program name is empty. Integers
 * stored as text are parsed here with a strict decimal rule.
 */
#include "settings/SettingsStore.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace steprig {

namespace {

bool Space(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v';
}

// A decimal integer with an optional sign and white space around it.
std::optional<int> ParseInt(const std::string& text) {
    std::size_t b = 0;
    while (b < text.size() && Space(text[b]))
        ++b;
    std::size_t e = text.size();
    while (e > b && Space(text[e - 1]))
        --e;
    const std::string word = text.substr(b, e - b);
    // digits is the index just past an optional sign; when it equals the word's length the word is
    // empty or a bare sign such as "-", and is refused.
    std::size_t digits = word.empty() || (word[0] != '+' && word[0] != '-') ? 0 : 1;
    if (digits == word.size())
        return std::nullopt;
    for (std::size_t i = digits; i < word.size(); ++i)
        if (word[i] < '0' || word[i] > '9')
            return std::nullopt;
    errno = 0;
    const long long n = std::strtoll(word.c_str(), nullptr, 10);
    // Digits alone can still overflow: "3000000000" passes the digit check but exceeds INT_MAX,
    // and a much longer run makes strtoll set ERANGE.
    if (errno == ERANGE || n < INT_MIN || n > INT_MAX)
        return std::nullopt;
    return static_cast<int>(n);
}

} // namespace

std::optional<int> SettingsStore::Int(const char* section, const char* key) const {
    if (m_organization.empty() || m_program.empty())
        return std::nullopt;
    const std::optional<StoredValue> v = ReadStoredValue(m_organization, m_program, section, key);
    if (!v)
        return std::nullopt;
    if (v->number)
        return static_cast<int>(v->n);
    return ParseInt(v->text);
}

std::string SettingsStore::Text(const char* section, const char* key) const {
    if (m_organization.empty() || m_program.empty())
        return std::string();
    const std::optional<StoredValue> v = ReadStoredValue(m_organization, m_program, section, key);
    // A registry number is not a text, so it reads as empty here.
    return v && !v->number ? v->text : std::string();
}

bool SettingsStore::WriteInt(const char* section, const char* key, int value) const {
    if (m_organization.empty() || m_program.empty())
        return false;
    return WriteStoredInt(m_organization, m_program, section, key, value);
}

} // namespace steprig
