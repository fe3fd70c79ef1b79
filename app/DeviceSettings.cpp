#include "app/DeviceSettings.h"

namespace steprig {

namespace {

int ReadInRange(const CWinApp& app, const char* key, int def, int lo, int hi) {
    const int value = app.GetProfileInt(kSectionDeviceSetup, key, def);
    return value < lo || value > hi ? def : value;
}

} // namespace

DeviceSettings CStoredDeviceSettings::Load() const {
    return {ReadInRange(m_app, kKeyPort, kDefaultPort, kPortMin, kPortMax),
            ReadInRange(m_app, kKeySpeed, kDefaultSpeed, kSpeedMin, kSpeedMax)};
}

void CStoredDeviceSettings::Store(const DeviceSettings& settings) {
    m_app.WriteProfileInt(kSectionDeviceSetup, kKeyPort, settings.port);
    m_app.WriteProfileInt(kSectionDeviceSetup, kKeySpeed, settings.speed);
}

} // namespace steprig
