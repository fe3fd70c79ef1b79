#include "app/ActuatorApp.h"

#include "app/DeviceSettings.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "ui/ActuatorDlg.h"

#include <string>

namespace steprig {

// Both in this one file, so that g_app is made before g_port and outlives it.
CActuatorApp g_app;
CSerialPort g_port;

namespace {

// Settings group "Ports": key "COM<n+1>" names the device behind list entry
// n of the fixed ones.
void MapPorts(CWinApp& app) {
    for (int n = 0; n < kPortEntries; ++n) {
        const std::string key = "COM" + std::to_string(n + 1);
        const std::string device = app.GetProfileString(kSectionPorts, key.c_str());
        if (!device.empty())
            SetPortDevice(n, device);
    }
}

} // namespace

bool CActuatorApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(kProfileOrganization);
    MapPorts(*this);
    CStoredDeviceSettings settings(*this);
    CActuatorDlg dlg(g_port, settings);
    // Every wait of a move lets the window paint and answer the desktop, and
    // answers the scripts' status and stop.
    RealClock().SetIdleHook([&dlg] { dlg.OnLinkIdle(); });
    dlg.ServeWhenOpen(ProgramName());
    dlg.DoModal();
    // The window has gone: a script must not wait for it.
    dlg.StopServing();
    RealClock().SetIdleHook(nullptr);
    return false;
}

} // namespace steprig
