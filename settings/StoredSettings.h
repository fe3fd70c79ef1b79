// Steprig's remembered device settings as every front end reads them: the
// stored port and speed, each inside its range, and the device named for
// each port entry. Names and ranges are in SettingsNames.h.
#pragma once

#include "core/Ports.h"
#include "settings/SettingsStore.h"

#include <string>

namespace steprig {

struct StoredSettings {
    int port;
    int speed;
    // Section "Ports": the device named for entry n; empty when none.
    std::string devices[kPortEntries];
};

// A value that is absent or unusable reads as its default, as it always has
// in the window.
StoredSettings ReadStoredSettings(const SettingsStore& store);

} // namespace steprig
