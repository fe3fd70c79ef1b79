#include "settings/StoredSettings.h"

#include "settings/SettingsNames.h"

namespace steprig {

namespace {

// The range rule of every stored number: outside lo ... hi, or unusable, it
// reads as `def`.
int StoredInRange(std::optional<int> value, int def, int lo, int hi) {
    return !value || *value < lo || *value > hi ? def : *value;
}

} // namespace

StoredSettings ReadStoredSettings(const SettingsStore& store) {
    StoredSettings s;
    s.port =
        StoredInRange(store.Int(kSectionDeviceSetup, kKeyPort), kDefaultPort, kPortMin, kPortMax);
    s.speed = StoredInRange(store.Int(kSectionDeviceSetup, kKeySpeed), kDefaultSpeed, kSliderMin,
                            kSliderMax);
    for (int n = 0; n < kPortEntries; ++n)
        s.devices[n] = store.Text(kSectionPorts, ("COM" + std::to_string(n + 1)).c_str());
    return s;
}

} // namespace steprig
