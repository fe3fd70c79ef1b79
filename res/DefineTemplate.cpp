// Template 103: the dialog that says where one actuator stands, 160 x 62
// dialog units.

#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

namespace {

// Two label and right-aligned edit pairs, one for the actuator number and one for its step count,
// sit above OK and Cancel; OK is the default button and starts a new group.
DialogTemplate MakeDefineTemplate() {
    using K = ControlKind;
    return DialogTemplate{
        IDD_DEFINE,
        "Define a position",
        160,
        62,
        8,
        {
            {K::Static, kNoId, "Actuator (1 ... 4):", 7, 9, 80, 8, kStyleNone},
            {K::Edit, IDC_DEFINE_ACTUATOR, "", 92, 7, 60, 12, kAlignRight},
            {K::Static, kNoId, "Stands at (steps):", 7, 25, 80, 8, kStyleNone},
            {K::Edit, IDC_DEFINE_STEPS, "", 92, 23, 60, 12, kAlignRight},
            {K::DefPushButton, IDOK, "OK", 48, 42, 50, 14, kGroup},
            {K::PushButton, IDCANCEL, "Cancel", 102, 42, 50, 14, kStyleNone},
        },
    };
}

} // namespace

// Built once, on the first call, and shared by every caller.
const DialogTemplate& DefineTemplate() {
    static const DialogTemplate t = MakeDefineTemplate();
    return t;
}

} // namespace steprig
