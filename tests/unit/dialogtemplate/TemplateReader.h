// Reads an extended dialog template (DLGTEMPLATEEX) back into its fields,
// independently of the code that writes it.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace steprig::test {

// A class or title: a string, or an ordinal (0xFFFF followed by a number).
struct NameOrOrdinal {
    std::wstring text;
    int ordinal = -1; // -1: a string
};

struct ReadControl {
    DWORD style = 0;
    DWORD exStyle = 0;
    int x = 0, y = 0, w = 0, h = 0;
    DWORD id = 0;
    NameOrOrdinal windowClass;
    NameOrOrdinal title;
    size_t offsetWords = 0; // where the item starts
};

struct ReadTemplate {
    WORD version = 0;
    WORD signature = 0;
    DWORD style = 0;
    int x = 0, y = 0, w = 0, h = 0;
    std::wstring caption;
    int pointSize = 0;
    int weight = 0;
    std::wstring face;
    std::vector<ReadControl> controls;
    size_t sizeWords = 0; // how many words were read
};

// Throws std::runtime_error where the bytes end before the template does.
ReadTemplate ReadDialogTemplate(const std::vector<WORD>& words);

} // namespace steprig::test
