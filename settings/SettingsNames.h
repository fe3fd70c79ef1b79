// Where Steprig keeps its remembered settings, by name: every front end
// reads and writes them through this folder's store.
#pragma once

#include "core/Ports.h"
#include "core/Speed.h"

namespace steprig {

// The settings store's organization, and the program (rig) whose settings
// are meant when none is named.
constexpr char kProfileOrganization[] = "Local AppWizard-Generated Applications";
constexpr char kProfileProgram[] = "Steprig";

// Section "Device setup": "port" (0 = "COM1" ... 255 = "COM256"; an index
// whose port the list does not offer becomes 0 there) and "speed".
constexpr char kSectionDeviceSetup[] = "Device setup";
constexpr char kKeyPort[] = "port";
constexpr int kDefaultPort = 0; // "COM1"
constexpr int kPortMin = 0;
constexpr int kPortMax = kPortIndexes - 1; // "COM256"
constexpr char kKeySpeed[] = "speed";

// Section "Ports": key "COM<n+1>" names the device behind list entry n.
constexpr char kSectionPorts[] = "Ports";

} // namespace steprig
