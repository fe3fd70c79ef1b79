// Numbers of the program's resources: dialog templates, strings, the icon and
// every control of the main window.
#pragma once

#include "fw/CommandIds.h"

namespace steprig {

constexpr int IDD_ABOUTBOX = 100;
constexpr int IDS_ABOUTBOX = 101;
constexpr int IDD_STEPRIG_DIALOG = 102;
constexpr int IDD_DEFINE = 103;
constexpr int IDD_POSITIONS = 104;
constexpr int IDR_MAINFRAME = 128;

// The About entry of the system menu, and the entry before it that says
// where an actuator stands.
constexpr unsigned IDM_ABOUTBOX = 0x0010;
constexpr unsigned IDM_DEFINE = 0x0020;
// The named positions of the rig.
constexpr unsigned IDM_POSITIONS = 0x0030;

// Actuator panels, one number per panel #1 ... #4.
constexpr int IDC_BAR[4] = {1000, 1014, 1021, 1028};
constexpr int IDC_NAME[4] = {1001, 1015, 1022, 1029};
constexpr int IDC_MIN[4] = {1002, 1016, 1023, 1030};
constexpr int IDC_MAX[4] = {1003, 1017, 1024, 1031};
constexpr int IDC_RANGE[4] = {1004, 1018, 1025, 1032};
constexpr int IDC_POS_UNITS[4] = {1006, 1019, 1026, 1033};
constexpr int IDC_POS_STEPS[4] = {1007, 1020, 1027, 1034};

// Position control.
constexpr int IDC_SPEED = 1035;
constexpr int IDC_UNIT = 1008;
constexpr int IDC_STEP = 1036;
constexpr int IDC_MOVE_UNITS = 1009;
constexpr int IDC_MOVE_STEPS = 1037;
constexpr int IDC_ABSOLUTE = 1046;
constexpr int IDC_INCREMENTAL = 1047;
constexpr int IDC_ACTUATOR[4] = {1010, 1038, 1039, 1040};
constexpr int IDC_GO = 1011;

// Device control and position files.
constexpr int IDC_PORT = 1013;
constexpr int IDC_CONNECT = 1041;
constexpr int IDC_RESET = 1043;
constexpr int IDC_READ = 1042;
constexpr int IDC_SAVE = 1044;
constexpr int IDC_EXIT = IDOK;

// The define dialog.
constexpr int IDC_DEFINE_ACTUATOR = 1100;
constexpr int IDC_DEFINE_STEPS = 1101;

// The positions dialog.
constexpr int IDC_POSITIONS_LIST = 1110;
constexpr int IDC_POSITIONS_NAME = 1111;
constexpr int IDC_POSITIONS_ORDER = 1112;
constexpr int IDC_POSITIONS_GO = 1113;
constexpr int IDC_POSITIONS_ADD = 1114;
constexpr int IDC_POSITIONS_RENAME = 1115;
constexpr int IDC_POSITIONS_DELETE = 1116;

} // namespace steprig
