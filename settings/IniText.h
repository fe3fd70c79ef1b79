// The INI file the window's settings have always been kept in on Linux, as
// Qt's settings class reads and writes it: "[Group]" and "key=value" lines,
// names with %XX escapes ("Device%20setup"), values optionally in double
// quotes with backslash escapes. Written back the way that class writes it:
// groups and keys in sorted order, one blank line between groups, comments
// dropped, values kept as they were written.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace steprig {

class IniText {
public:
    IniText() = default;
    explicit IniText(const std::string& text);

    // The value's text, unquoted and unescaped; nothing when absent.
    std::optional<std::string> Value(const std::string& group, const std::string& key) const;
    void SetInt(const std::string& group, const std::string& key, int value);
    std::string Text() const;

private:
    // The written spelling of a name and, per key, the value as written.
    struct Group {
        std::string spelling;
        std::map<std::string, std::pair<std::string, std::string>> keys;
    };
    std::map<std::string, Group> m_groups;
};

} // namespace steprig
