/*
 * Reads the port index and the speed from the application object's settings store, and writes both
 * back into the one device-setup section.
 */
#include "app/DeviceSettings.h"

#include "settings/StoredSettings.h"

namespace steprig {

DeviceSettings CStoredDeviceSettings::Load() const {
    const StoredSettings stored = ReadStoredSettings(m_app.Store());
    return {stored.port, stored.speed};
}

void CStoredDeviceSettings::Store(const DeviceSettings& settings) {
    m_app.WriteProfileInt(kSectionDeviceSetup, kKeyPort, settings.port);
    m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, settings.speed);
}

} // namespace steprig
