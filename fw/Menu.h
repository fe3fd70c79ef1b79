// The entries of a window's system menu, kept as data; the window shows them
// as its context menu.
#pragma once

#include <string>
#include <vector>

namespace steprig {

// The Windows values; where <windows.h> came first its macros stand for them.
enum MenuFlags : unsigned {
#ifndef MF_STRING
    MF_STRING = 0,
#endif
#ifndef MF_SEPARATOR
    MF_SEPARATOR = 0x800,
#endif
};

struct MenuEntry {
    unsigned flags;
    unsigned id;
    std::string text; // '&' marks the access key
};

class CMenu {
public:
    bool AppendMenu(unsigned flags, unsigned id = 0, const std::string& text = std::string()) {
        m_entries.push_back({flags, id, text});
        return true;
    }
    const std::vector<MenuEntry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    std::vector<MenuEntry> m_entries;
};

} // namespace steprig
