#include "app/ActuatorApp.h"

#include "app/DeviceSettings.h"
#include "app/WindowSlot.h"
#include "link/Clock.h"
#include "link/PortNames.h"
#include "settings/SettingsNames.h"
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
    // Every rig but "Steprig" says its name in the caption, however it was
    // named (--rig or a renamed copy), so that two windows on one desktop are
    // told apart and the caption agrees with the message boxes.
    if (ProgramName() != kProfileProgram)
        dlg.SetCaption(ProgramName());
    // Held while the window is open: a window opened meanwhile takes the next.
    const WindowSlot slot;
    dlg.SetPlacementStep(slot.Number());
    dlg.ServeWhenOpen(ProgramName());
    dlg.DoModal();
    // The window has gone: a script must not wait for it.
    dlg.StopServing();
    return false;
}

} // namespace steprig
