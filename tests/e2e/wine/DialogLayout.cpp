/*
 * Reads the lines a dialog writes into a DialogLayout, keyword or control number first, and tells
 * whether the layout came out usable.
 */
#include "DialogLayout.h"

#include <sstream>

namespace steprig::e2e {

bool ParseDialogLayout(const std::string& text, DialogLayout& layout) {
    layout = DialogLayout{};
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty())
            continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        // Stays false for an unknown keyword, so one such line fails the whole parse.
        bool read = false;
        if (key == "window") {
            read = static_cast<bool>(words >> layout.windowW >> layout.windowH);
        } else if (key == "template") {
            read = static_cast<bool>(words >> layout.templateW >> layout.templateH);
        } else if (key == "client") {
            LayoutRect& r = layout.client;
            read = static_cast<bool>(words >> r.x >> r.y >> r.w >> r.h);
        } else if (key.find_first_not_of("0123456789") == std::string::npos) {
            LayoutRect r;
            read = static_cast<bool>(words >> r.x >> r.y >> r.w >> r.h);
            layout.controls[std::stoi(key)] = r;
        }
        if (!read)
            return false;
    }
    // The client height is not checked.
    return layout.windowW > 0 && layout.windowH > 0 && layout.client.w > 0 &&
           layout.templateW > 0 && layout.templateH > 0;
}

} // namespace steprig::e2e
