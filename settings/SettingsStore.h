// One program's per-user settings store, without Qt: integer and text
// values in named sections below an organization and the program's (rig's)
// name. On Linux the INI file $XDG_CONFIG_HOME (default ~/.config) /
// organization / program.conf, on Windows the registry key
// HKEY_CURRENT_USER\Software\<organization>\<program>\<section>: the places
// and formats the window has always used.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace steprig {

class SettingsStore {
public:
    SettingsStore(std::string organization, std::string program)
        : m_organization(std::move(organization)), m_program(std::move(program)) {}

    // The stored integer: a number, or a text holding a decimal integer with
    // nothing but white space around it; nothing when absent or otherwise.
    std::optional<int> Int(const char* section, const char* key) const;
    // The stored text; empty when absent or not a text.
    std::string Text(const char* section, const char* key) const;
    // Stores the value and writes it through; false when it could not be kept.
    bool WriteInt(const char* section, const char* key, int value) const;

    const std::string& Program() const { return m_program; }

private:
    std::string m_organization;
    std::string m_program;
};

// A stored value as the platform's store holds it.
struct StoredValue {
    bool number = false; // a registry number, not a text
    long long n = 0;
    std::string text;
};

// Defined by the platform's file.
std::optional<StoredValue> ReadStoredValue(const std::string& organization,
                                           const std::string& program, const char* section,
                                           const char* key);
bool WriteStoredInt(const std::string& organization, const std::string& program,
                    const char* section, const char* key, int value);
// The programs (rigs) that have settings below `organization`, in no order:
// the INI files there on Linux, the registry keys on Windows.
std::vector<std::string> StoredPrograms(const std::string& organization);

} // namespace steprig
