// The program's resources: dialog templates as data, the string table, the
// icon, and the version record.
#pragma once

#include "fw/DialogTemplate.h"
#include "res/Version.h"

#include <string>

namespace steprig {

// Template IDD_STEPRIG_DIALOG (102): the main window.
const DialogTemplate& MainDialogTemplate();
// Template IDD_ABOUTBOX (100): the About box.
const DialogTemplate& AboutBoxTemplate();
// Template IDD_DEFINE (103): where one actuator stands.
const DialogTemplate& DefineTemplate();
// Template IDD_POSITIONS (104): the rig's named positions.
const DialogTemplate& PositionsTemplate();

// The string with this number; empty when there is none.
std::string LoadResourceString(int id);
// Icon 128, compiled into the program from res/icon128.svg: a Qt resource
// on Linux, resource 128 of the executable on Windows.
#ifdef _WIN32
constexpr char kMainIconPath[] = "#128";
#else
constexpr char kMainIconPath[] = ":/steprig/icon128.svg";
#endif

// The resource path of the icon with this number; empty when there is none.
std::string IconResourcePath(int id);

// Version record of the program.
constexpr const char* kFileVersion = kVersionText;
constexpr char kFileDescription[] = "Motion control";

} // namespace steprig
