// Steprig's remembered settings as steprig-cmd reads them, without the
// window's settings layer: the stored port and speed and the device named
// for each port entry. Read only; steprig-cmd never writes them.
#pragma once

#include "link/PortNames.h"

#include <string>

namespace steprig {

struct StoredSettings {
    int port;
    int speed;
    // Section "Ports": the device named for entry n; empty when none.
    std::string devices[kPortEntries];
};

// The values a missing store gives.
StoredSettings DefaultStoredSettings();

// Defined by the platform's file: the store the window writes (on Linux the
// INI file under $XDG_CONFIG_HOME, on Windows the registry). A value that is
// absent or unusable reads as its default, as in the window.
StoredSettings ReadStoredSettings();

// The INI text that the window's settings layer writes on Linux.
StoredSettings ParseSettingsIni(const std::string& text);

// Keeps a stored value inside lo ... hi, else gives `def`.
int StoredInRange(long long value, int def, int lo, int hi);

} // namespace steprig
