#include "app/ActuatorApp.h"

#include "app/DeviceSettings.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "settings/StoredSettings.h"
#include "ui/ActuatorDlg.h"

#include <string>

namespace steprig {

// Both in this one file, so that g_app is made before g_port and outlives it.
CActuatorApp g_app;
CSerialPort g_port;

namespace {

// Settings group "Ports": key "COM<n+1>" names the device behind list entry
// n of the fixed ones.
void MapPorts(const CWinApp& app) {
    const StoredSettings stored = ReadStoredSettings(app.Store());
    for (int n = 0; n < kPortEntries; ++n)
        if (!stored.devices[n].empty())
            SetPortDevice(n, stored.devices[n]);
}

} // namespace

bool CActuatorApp::InitInstance() {
    CWinApp::InitInstance();
    SetRegistryKey(kProfileOrganization);
    MapPorts(*this);
    CStoredDeviceSettings settings(*this);
    CActuatorDlg dlg(g_port, settings);
    // A rig named on the command line says so in its caption, so that two
    // windows on one desktop are told apart; otherwise the window keeps its
    // own caption, whatever the executable is called.
    if (NamedRig())
        dlg.SetCaption(ProgramName());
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
