// Template 102: the main window, 484 x 263 dialog units. Four actuator
// panels side by side, the same block shifted right by 120 units each, and
// below them the position, device and file controls.

#include "res/Resource.h"
#include "res/Resources.h"

namespace steprig {

namespace {

// Panel k sits 120 * k units right of panel 0: each is 114 wide from x = 6, so panel 3 spans 366
// to 480 inside the 484-unit window.
constexpr int kPanelShift = 120;
constexpr const char* kPanelTitle[4] = {"Actuator #1", "Actuator #2", "Actuator #3", "Actuator #4"};
// Shared style of the display-only fields: read-only and centred.
constexpr unsigned kReadOnlyCentre = kReadOnly | kAlignCentre;
// Radios with this style are drawn as push buttons.
constexpr unsigned kChoice = kPushLike;

// Appends the eight controls of panel k; k indexes the four-entry ID and title arrays, so it must
// be 0 ... 3.
void AddPanel(std::vector<ControlTemplate>& c, int k) {
    const int dx = kPanelShift * k;
    using K = ControlKind;
    // The frame runs from y = 6 down to 150, where the lower part's Position control frame begins.
    c.push_back({K::GroupBox, kNoId, kPanelTitle[k], 6 + dx, 6, 114, 144, kAlignCentre});
    c.push_back({K::Edit, IDC_NAME[k], "", 18 + dx, 24, 90, 14, kReadOnlyCentre});
    // Disabled, so the operator cannot drag it.
    c.push_back({K::Trackbar, IDC_BAR[k], "", 12 + dx, 42, 102, 15, kDisabled | kNoTicks});
    // The lower and upper limit fields sit at the panel's left and right edges, each aligned
    // toward its own edge.
    c.push_back({K::Edit, IDC_MIN[k], "", 18 + dx, 60, 30, 14, kReadOnly | kAlignLeft});
    c.push_back({K::Edit, IDC_MAX[k], "", 78 + dx, 60, 30, 14, kReadOnly | kAlignRight});
    c.push_back({K::Edit, IDC_RANGE[k], "", 18 + dx, 84, 90, 14, kReadOnlyCentre});
    c.push_back({K::Edit, IDC_POS_UNITS[k], "", 18 + dx, 108, 90, 14, kReadOnlyCentre});
    c.push_back({K::Edit, IDC_POS_STEPS[k], "", 18 + dx, 126, 90, 14, kReadOnlyCentre});
}

void AddLowerPart(std::vector<ControlTemplate>& c) {
    using K = ControlKind;
    // The sixteen port names COM1 ... COM16, one per line, offered by the Port combo box.
    const char* ports = "COM1\nCOM2\nCOM3\nCOM4\nCOM5\nCOM6\nCOM7\nCOM8\n"
                        "COM9\nCOM10\nCOM11\nCOM12\nCOM13\nCOM14\nCOM15\nCOM16";
    // kGroup starts each radio set (unit/step, Absolute/Incremental and the four actuator
    // buttons), so a choice in one set leaves the others alone.
    const std::vector<ControlTemplate> lower = {
        {K::GroupBox, kNoId, "Position control", 6, 150, 474, 60, kAlignLeft},
        {K::GroupBox, kNoId, "Motor speed", 12, 162, 114, 42, kAlignCentre},
        {K::Trackbar, IDC_SPEED, "", 18, 177, 102, 15, kNoTicks},
        {K::GroupBox, kNoId, "Movement definition", 132, 162, 144, 42, kAlignCentre},
        {K::Radio, IDC_UNIT, "unit", 138, 174, 28, 10, kGroup},
        {K::Radio, IDC_STEP, "step", 138, 186, 30, 10, kStyleNone},
        {K::Edit, IDC_MOVE_UNITS, "", 168, 174, 36, 12, kStyleNone},
        {K::Edit, IDC_MOVE_STEPS, "", 168, 186, 36, 12, kStyleNone},
        {K::Radio, IDC_ABSOLUTE, "Absolute", 216, 174, 54, 12, kGroup | kChoice},
        {K::Radio, IDC_INCREMENTAL, "Incremental", 216, 187, 54, 12, kChoice},
        {K::GroupBox, kNoId, "Select actuator", 282, 162, 78, 42, kAlignCentre},
        {K::Radio, IDC_ACTUATOR[0], "#1", 288, 174, 31, 12, kGroup | kChoice},
        {K::Radio, IDC_ACTUATOR[1], "#2", 324, 174, 30, 12, kChoice},
        {K::Radio, IDC_ACTUATOR[2], "#3", 288, 187, 31, 12, kChoice},
        {K::Radio, IDC_ACTUATOR[3], "#4", 324, 187, 30, 12, kChoice},
        {K::PushButton, IDC_GO, "GO", 372, 168, 96, 30, kStyleNone},
        {K::GroupBox, kNoId, "Device control", 6, 210, 120, 48, kAlignCentre},
        {K::Static, kNoId, "Port", 30, 222, 14, 8, kStyleNone},
        {K::ComboBox, IDC_PORT, ports, 12, 234, 48, 72, kVScroll},
        {K::PushButton, IDC_CONNECT, "Connect", 66, 222, 50, 30, kStyleNone},
        {K::GroupBox, kNoId, "Position", 132, 210, 228, 48, kAlignCentre},
        {K::PushButton, IDC_RESET, "Reset", 144, 222, 60, 30, kStyleNone},
        {K::PushButton, IDC_READ, "Read", 216, 222, 60, 30, kStyleNone},
        {K::PushButton, IDC_SAVE, "Save", 288, 222, 60, 30, kStyleNone},
        {K::DefPushButton, IDC_EXIT, "EXIT", 372, 222, 96, 30, kStyleNone},
    };
    // Appended after all four panels, so the lower controls follow the panel controls in the list.
    c.insert(c.end(), lower.begin(), lower.end());
}

DialogTemplate MakeMainDialogTemplate() {
    // Starts with no controls; the panels and then the lower part are appended in order.
    DialogTemplate t{IDD_STEPRIG_DIALOG, "Steprig", 484, 263, 8, {}};
    for (int k = 0; k < 4; ++k)
        AddPanel(t.controls, k);
    AddLowerPart(t.controls);
    return t;
}

} // namespace

// Built on the first call and shared afterwards.
const DialogTemplate& MainDialogTemplate() {
    static const DialogTemplate t = MakeMainDialogTemplate();
    return t;
}

} // namespace steprig
