// The layout a dialog of the Windows program writes when it is shown and
// STEPRIG_LAYOUT_DIR names a folder: its window, client area and template
// sizes, and the rectangle of every numbered control, all in pixels relative
// to the window's top-left corner (wine's own frame included).
#pragma once

#include <map>
#include <string>

namespace steprig::e2e {

struct LayoutRect {
    int x = 0, y = 0, w = 0, h = 0;
};

struct DialogLayout {
    int windowW = 0, windowH = 0;
    LayoutRect client;
    int templateW = 0, templateH = 0;
    std::map<int, LayoutRect> controls;
};

// Lines "window W H", "client X Y W H", "template W H" and "ID X Y W H".
// False when a line does not read as one of them or a size is missing.
bool ParseDialogLayout(const std::string& text, DialogLayout& layout);

} // namespace steprig::e2e
