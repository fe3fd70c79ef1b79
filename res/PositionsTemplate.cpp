// Template 104: the named positions of the rig, 220 x 112 dialog units: the
// list, a name and an order, and what to do with them.

#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

namespace {

// A combo box of positions, name and order edits, then four radio buttons that pick one action
// (Go, Add, Rename, Delete) as a single group; OK's kGroup closes that group, and Cancel follows.
DialogTemplate MakePositionsTemplate() {
    using K = ControlKind;
    return DialogTemplate{
        IDD_POSITIONS,
        "Positions",
        220,
        112,
        8,
        {
            {K::Static, kNoId, "Position:", 7, 9, 50, 8, kStyleNone},
            {K::ComboBox, IDC_POSITIONS_LIST, "", 60, 7, 153, 72, kVScroll},
            {K::Static, kNoId, "Name:", 7, 27, 50, 8, kStyleNone},
            {K::Edit, IDC_POSITIONS_NAME, "", 60, 25, 153, 12, kStyleNone},
            {K::Static, kNoId, "Order (3124):", 7, 43, 50, 8, kStyleNone},
            {K::Edit, IDC_POSITIONS_ORDER, "", 60, 41, 40, 12, kStyleNone},
            {K::Radio, IDC_POSITIONS_GO, "Go", 7, 62, 48, 12, kGroup},
            {K::Radio, IDC_POSITIONS_ADD, "Add", 59, 62, 48, 12, kStyleNone},
            {K::Radio, IDC_POSITIONS_RENAME, "Rename", 111, 62, 48, 12, kStyleNone},
            {K::Radio, IDC_POSITIONS_DELETE, "Delete", 163, 62, 50, 12, kStyleNone},
            {K::DefPushButton, IDOK, "OK", 108, 90, 50, 14, kGroup},
            {K::PushButton, IDCANCEL, "Cancel", 163, 90, 50, 14, kStyleNone},
        },
    };
}

} // namespace

// Built on the first call; each call returns the same template.
const DialogTemplate& PositionsTemplate() {
    static const DialogTemplate t = MakePositionsTemplate();
    return t;
}

} // namespace steprig
