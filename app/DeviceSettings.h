// The program's two remembered device settings in its settings store:
// section "Device setup", keys "port" (0 = "COM1" ... 255 = "COM256"; an
// index whose port the list does not offer becomes 0 there) and "speed"
// (0 ... 100); the names and ranges are in settings/.
#pragma once

#include "fw/WinApp.h"
#include "settings/SettingsNames.h"
#include "ui/DeviceSettings.h"

namespace steprig {

// The settings kept by the application object's store.
class CStoredDeviceSettings : public IDeviceSettings {
public:
    explicit CStoredDeviceSettings(CWinApp& app) : m_app(app) {}
    // A stored value that is not a number or lies outside its range reads
    // as the default.
    DeviceSettings Load() const override;
    void Store(const DeviceSettings& settings) override;

private:
    CWinApp& m_app;
};

} // namespace steprig
