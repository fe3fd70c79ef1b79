// A dialog template as data: the window's caption, size and font, and a table
// of controls in dialog units. CDialog builds the widgets from it and finds a
// control by its number.
#pragma once

#include <vector>

namespace steprig {

enum class ControlKind {
    GroupBox,
    Edit,
    Trackbar,
    Radio,
    PushButton,
    DefPushButton,
    Static,
    ComboBox,
    Icon,
};

// Style flags of one control; combined with |.
enum ControlStyle : unsigned {
    kStyleNone = 0,
    kReadOnly = 1u << 0,
    kAlignLeft = 1u << 1,
    kAlignCentre = 1u << 2,
    kAlignRight = 1u << 3,
    kDisabled = 1u << 4,
    kGroup = 1u << 5,    // starts a radio group
    kPushLike = 1u << 6, // radio button drawn as a push button
    kNoTicks = 1u << 7,
    kVScroll = 1u << 8,
    kNoPrefix = 1u << 9, // '&' is shown, not an access key
};

// Controls without a number of their own.
constexpr int kNoId = -1;

struct ControlTemplate {
    ControlKind kind;
    int id;
    // Caption; for a combo box the items separated by '\n'; for an icon the
    // resource path of its image.
    const char* text;
    int x, y, w, h;
    unsigned style;
};

struct DialogTemplate {
    int id;
    const char* caption;
    int w, h;
    int pointSize;
    std::vector<ControlTemplate> controls;
};

} // namespace steprig
