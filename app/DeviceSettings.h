// The program's two remembered device settings in its settings store:
// section "Device setup", keys "port" and "speed" (see rig/SettingsNames.h).
#pragma once

#include "fw/WinApp.h"
#include "rig/SettingsNames.h"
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
